/*
 * Maps type names, as written in scene descriptions and templates, to the component classes that
 * they stand for. The strings are a contract with that data: a class may be renamed in code, but
 * its string has to stay or descriptions that use it no longer resolve.
 */
#include "panels/PanelComponentTypes.h"

#include "engine/core/ComponentTypes.h"
#include "panels/AreaSelectPanel.h"
#include "panels/CenterOnChild.h"
#include "panels/ClickBtn.h"
#include "panels/ClickBtnNew.h"
#include "panels/CustomDownGlideScrollRect.h"
#include "panels/CustomScrollRect.h"
#include "panels/ErrorPrompt.h"
#include "panels/Flashing.h"
#include "panels/ImageRotate.h"
#include "panels/LiveToRatePanel.h"
#include "panels/PageControll.h"
#include "panels/ScrollRefresh.h"
#include "panels/SetMessageToText.h"
#include "panels/UiWarpContent.h"
#include "panels/UpdateInfomation.h"
#include "panels/cscs.h"
#include "panels/tes.h"

void RegisterPanelComponentTypes() {
    using engine::ComponentTypes;
    // Detail panel, brake buttons, record panels.
    ComponentTypes::Register<UpdateInfomation>("UpdateInfomation");
    ComponentTypes::Register<ClickBtnNew>("ClickBtnNew");
    ComponentTypes::Register<ClickBtn>("ClickBtn");
    ComponentTypes::Register<SetMessageToText>("SetMessageToText");
    // The class has no members of its own, but a template can name it only if it is registered.
    ComponentTypes::Register<ErrorPrompt>("ErrorPrompt");
    // Area chooser and live-broadcast strip.
    ComponentTypes::Register<AreaSelectPanel>("AreaSelectPanel");
    ComponentTypes::Register<LiveToRatePanel>("LiveToRatePanel");
    ComponentTypes::Register<Flashing>("Flashing");
    ComponentTypes::Register<ImageRotate>("ImageRotate");
    // List widgets.
    ComponentTypes::Register<UiWarpContent>("UiWarpContent");
    // This type has no include of its own here; its declaration arrives through one of the panel
    // headers above.
    ComponentTypes::Register<UiWarpContentItem>("UiWarpContentItem");
    ComponentTypes::Register<CenterOnChild>("CenterOnChild");
    // The base class, ScrollSnapBase, is not registered, so descriptions name the concrete widget.
    ComponentTypes::Register<PageControll>("PageControll");
    ComponentTypes::Register<CustomScrollRect>("CustomScrollRect");
    ComponentTypes::Register<CustomDownGlideScrollRect>("CustomDownGlideScrollRect");
    // Derives from the engine's ScrollRect; a template gets the pull-to-refresh behaviour by
    // naming this type instead.
    ComponentTypes::Register<ScrollRefresh>("ScrollRefresh");
    // Test views.
    ComponentTypes::Register<cscs>("cscs");
    ComponentTypes::Register<tes>("tes");
}
