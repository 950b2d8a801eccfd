#pragma once
// Base of textures: size, sampling settings and RGBA pixels kept in memory
// (row 0 is the bottom row, as the engine counts). The renderer uploads them
// when it draws; Texture2D's Apply moves the version that tells it to.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture {
public:
    virtual ~Texture() = default;

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;

    int width() const { return width_; }
    int height() const { return height_; }
    // Set by Destroy (or the unloading of the package it came from).
    bool isDestroyed() const { return destroyed_; }
    void Destroy();

    // Pixel data for copies between textures (width * height, bottom row first).
    const std::vector<Color32>& pixels32() const { return pixels_; }

    // Unique per texture object (copies get their own): lets a renderer's
    // upload cache tell a new texture from an old one at the same address.
    std::uint64_t instanceId() const { return instanceId_; }

protected:
    Texture() : instanceId_(NextInstanceId()) {}
    Texture(const Texture& other) : Texture() { CopyFrom(other); }
    Texture& operator=(const Texture& other) {
        CopyFrom(other);
        return *this;
    }
    void Allocate(int width, int height, Color32 fill = Color32(0, 0, 0, 0));

    int width_ = 0;
    int height_ = 0;
    bool destroyed_ = false;
    std::vector<Color32> pixels_;

private:
    // Textures are also made on loader threads.
    static std::uint64_t NextInstanceId() {
        static std::atomic<std::uint64_t> next{0};
        return ++next;
    }
    void CopyFrom(const Texture& o) {
        name = o.name;
        filterMode = o.filterMode;
        wrapMode = o.wrapMode;
        anisoLevel = o.anisoLevel;
        width_ = o.width_;
        height_ = o.height_;
        destroyed_ = o.destroyed_;
        pixels_ = o.pixels_;
    }
    std::uint64_t instanceId_;

    friend class Graphics;
};

}  // namespace engine
