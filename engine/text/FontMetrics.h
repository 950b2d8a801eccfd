#pragma once
// The UI's text measurement with a real font: install with
// TextGenerator::SetMetrics(std::make_shared<FontMetrics>(font)) when the
// screen is drawn, so measured and drawn texts agree.
#include <memory>

#include "engine/text/Font.h"
#include "engine/ui/TextGenerator.h"

namespace engine::text {

class FontMetrics : public TextGenerator::Metrics {
public:
    explicit FontMetrics(std::shared_ptr<const Font> font) : font_(std::move(font)) {}
    float Advance(char32_t c, float fontSize) const override { return font_->Advance(c) * fontSize; }
    float LineHeight(float fontSize) const override { return font_->lineHeight() * fontSize; }

private:
    std::shared_ptr<const Font> font_;
};

}  // namespace engine::text
