#pragma once
// The scene's sprite holder for the panels and the cars' plate cards.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"

class AllSprite : public engine::Component {
public:
    static inline engine::Handle<AllSprite> Instance;

    using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;
    // Plate card faces: [0] normal, [2] braked.
    Sprites _carNumberSprite;
    // Remote brake button faces [0] to [3].
    Sprites clickBreakState;
    Sprites _examinationResults;
    Sprites _breakSprite;
    Sprites wrongSpriteState;

    // --- Brake faces ---
    // Fills the brake button faces and the plate card faces that are still
    // empty from a packaged face list: {"clickBreakState": [{"name", "color"}...],
    // "_carNumberSprite": [...]}; plain colour sprites.
    static constexpr const char* kFacesPath = "Sprites/AllSprite";
    void LoadPackagedFaces(const char* path = kFacesPath);
    // The plain colour sprites of one face list of the packaged file (empty
    // when the file or the list is missing), named as the list names them.
    static Sprites LoadFaces(const char* list, const char* path = kFacesPath);

    // The card face at `index`, or null when the list is shorter.
    std::shared_ptr<engine::Sprite> CarNumberSprite(std::size_t index) const;

protected:
    void Awake() override;
};
