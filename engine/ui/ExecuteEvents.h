#pragma once
// Sends one event to an object's handlers. Any event can be sent to any
// object this way, e.g. a nested scroll view handing a drag to its parent:
//   ExecuteEvents::Execute(parentView->Owner(), eventData, ExecuteEvents::dragHandler);
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

namespace detail {
template <class D>
D* As(BaseEventData& data) {
    return dynamic_cast<D*>(&data);
}
#define GS_UI_POINTER_EVENT(Fn, Iface, Method) \
    inline void Fn(Iface* h, BaseEventData& d) { \
        if (auto* p = As<PointerEventData>(d)) h->Method(*p); \
    }
GS_UI_POINTER_EVENT(PointerEnter, IPointerEnterHandler, OnPointerEnter)
GS_UI_POINTER_EVENT(PointerExit, IPointerExitHandler, OnPointerExit)
GS_UI_POINTER_EVENT(PointerDown, IPointerDownHandler, OnPointerDown)
GS_UI_POINTER_EVENT(PointerUp, IPointerUpHandler, OnPointerUp)
GS_UI_POINTER_EVENT(PointerClick, IPointerClickHandler, OnPointerClick)
GS_UI_POINTER_EVENT(InitializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag)
GS_UI_POINTER_EVENT(BeginDrag, IBeginDragHandler, OnBeginDrag)
GS_UI_POINTER_EVENT(Drag, IDragHandler, OnDrag)
GS_UI_POINTER_EVENT(EndDrag, IEndDragHandler, OnEndDrag)
GS_UI_POINTER_EVENT(Drop, IDropHandler, OnDrop)
GS_UI_POINTER_EVENT(Scroll, IScrollHandler, OnScroll)
#undef GS_UI_POINTER_EVENT
inline void UpdateSelected(IUpdateSelectedHandler* h, BaseEventData& d) { h->OnUpdateSelected(d); }
inline void Select(ISelectHandler* h, BaseEventData& d) { h->OnSelect(d); }
inline void Deselect(IDeselectHandler* h, BaseEventData& d) { h->OnDeselect(d); }
inline void Submit(ISubmitHandler* h, BaseEventData& d) { h->OnSubmit(d); }
inline void Cancel(ICancelHandler* h, BaseEventData& d) { h->OnCancel(d); }

// Runs fn, logging what it throws with the handler's object name.
void SafeHandle(Component* c, std::string_view what, const std::function<void()>& fn);
}  // namespace detail

class ExecuteEvents {
public:
    template <class H>
    using EventFunction = void (*)(H*, BaseEventData&);

    static constexpr EventFunction<IPointerEnterHandler> pointerEnterHandler = &detail::PointerEnter;
    static constexpr EventFunction<IPointerExitHandler> pointerExitHandler = &detail::PointerExit;
    static constexpr EventFunction<IPointerDownHandler> pointerDownHandler = &detail::PointerDown;
    static constexpr EventFunction<IPointerUpHandler> pointerUpHandler = &detail::PointerUp;
    static constexpr EventFunction<IPointerClickHandler> pointerClickHandler = &detail::PointerClick;
    static constexpr EventFunction<IInitializePotentialDragHandler> initializePotentialDrag =
        &detail::InitializePotentialDrag;
    static constexpr EventFunction<IBeginDragHandler> beginDragHandler = &detail::BeginDrag;
    static constexpr EventFunction<IDragHandler> dragHandler = &detail::Drag;
    static constexpr EventFunction<IEndDragHandler> endDragHandler = &detail::EndDrag;
    static constexpr EventFunction<IDropHandler> dropHandler = &detail::Drop;
    static constexpr EventFunction<IScrollHandler> scrollHandler = &detail::Scroll;
    static constexpr EventFunction<IUpdateSelectedHandler> updateSelectedHandler = &detail::UpdateSelected;
    static constexpr EventFunction<ISelectHandler> selectHandler = &detail::Select;
    static constexpr EventFunction<IDeselectHandler> deselectHandler = &detail::Deselect;
    static constexpr EventFunction<ISubmitHandler> submitHandler = &detail::Submit;
    static constexpr EventFunction<ICancelHandler> cancelHandler = &detail::Cancel;

    // The enabled components of `target` that implement H (none when the
    // object is missing or inactive).
    template <class H>
    static std::vector<Handle<Component>> Handlers(SceneObject* target) {
        std::vector<Handle<Component>> out;
        if (!target || !target->ActiveInHierarchy()) return out;
        for (Component* c : target->GetComponents())
            if (dynamic_cast<H*>(c) && c->IsActiveAndEnabled()) out.emplace_back(c);
        return out;
    }

    // Calls fn on every handler of `target`; true when there was one.
    template <class H>
    static bool Execute(SceneObject* target, BaseEventData& data, EventFunction<H> fn) {
        auto list = Handlers<H>(target);
        for (auto& h : list)
            if (Component* c = h.Get())
                if (c->IsActiveAndEnabled()) detail::SafeHandle(c, "event handler", [&] { fn(dynamic_cast<H*>(c), data); });
        return !list.empty();
    }

    template <class H>
    static bool CanHandleEvent(SceneObject* target) {
        return !Handlers<H>(target).empty();
    }

    // The first object from `root` upwards with a handler of H.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* root) {
        for (SceneObject* o = root; o; o = o->Parent())
            if (CanHandleEvent<H>(o)) return o;
        return nullptr;
    }

    // Sends to the first object from `root` upwards that handles H; returns it.
    template <class H>
    static SceneObject* ExecuteHierarchy(SceneObject* root, BaseEventData& data, EventFunction<H> fn) {
        for (SceneObject* o = root; o; o = o->Parent())
            if (Execute<H>(o, data, fn)) return o;
        return nullptr;
    }
};

}  // namespace engine
