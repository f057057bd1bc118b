// Image: a coloured rectangle, optionally textured by a sprite, drawn simple,
// nine-sliced or filled (horizontal, vertical or radial, from an origin, by an
// amount). Rounded rectangles and circles are generated, so plain UI needs no
// image files.
//
// The sprite is named; the name is turned into a texture by the resolver the
// renderer installs (`SetSpriteResolver`), or a texture is set directly. A
// sliced image with a texture draws nine quads; the border is given in canvas
// units (left and bottom in the min, right and top in the max) and in texture
// fractions the same way.
// Without a texture a sliced image draws as a simple one.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/EnumNames.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values per method.
    enum OriginHorizontal { Left = 0, Right = 1 };
    enum OriginVertical { Bottom = 0, Top = 1 };
    enum Origin360 { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

    std::string sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    float cornerRadius = 0;  // canvas units
    bool circle = false;
    float outlineWidth = 0;  // canvas units, inside the edge
    Color outlineColor{0, 0, 0, 1};
    Vec2 sliceBorderMin{0};  // canvas units: left, bottom
    Vec2 sliceBorderMax{0};  // canvas units: right, top
    Vec2 sliceUvMin{0};      // texture fractions: left, bottom
    Vec2 sliceUvMax{0};      // texture fractions: right, top
    const Texture* texture = nullptr;  // set at run time; wins over the sprite name

    template <class V>
    void Reflect(V& v) {
        Graphic::Reflect(v);
        v("sprite", sprite);
        v("imageType", type);  // "type" names the component in data files
        v("fillMethod", fillMethod);
        v("fillOrigin", fillOrigin);
        v("fillAmount", fillAmount);
        v("fillClockwise", fillClockwise);
        v("cornerRadius", cornerRadius);
        v("circle", circle);
        v("outlineWidth", outlineWidth);
        v("outlineColor", outlineColor);
        v("sliceBorderMin", sliceBorderMin);
        v("sliceBorderMax", sliceBorderMax);
        v("sliceUvMin", sliceUvMin);
        v("sliceUvMax", sliceUvMax);
    }

    float GetFillAmount() const { return fillAmount; }
    void SetFillAmount(float amount);

    using SpriteResolver = std::function<const Texture*(std::string_view name)>;
    static void SetSpriteResolver(SpriteResolver resolver);
    // The texture drawn: the one set, else the sprite's, else none.
    const Texture* ResolvedTexture() const;

    void Populate(DrawList2D& list, const GraphicContext& context, const Canvas& canvas) const override;
    bool HitTest(Vec2 local, const Rect& rect) const override;
};

template <>
struct EnumNames<Image::Type> {
    static constexpr EnumName<Image::Type> values[] = {
        {Image::Type::Simple, "Simple"}, {Image::Type::Sliced, "Sliced"}, {Image::Type::Filled, "Filled"}};
};
template <>
struct EnumNames<Image::FillMethod> {
    static constexpr EnumName<Image::FillMethod> values[] = {{Image::FillMethod::Horizontal, "Horizontal"},
                                                             {Image::FillMethod::Vertical, "Vertical"},
                                                             {Image::FillMethod::Radial360, "Radial360"}};
};

}  // namespace engine
