#include "livemap/AllSprite.h"

void AllSprite::Awake() { Instance = engine::Handle<AllSprite>(this); }

std::shared_ptr<engine::Sprite> AllSprite::CarNumberSprite(std::size_t index) const {
    return index < _carNumberSprite.size() ? _carNumberSprite[index] : nullptr;
}
