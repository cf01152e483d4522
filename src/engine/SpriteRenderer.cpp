/*
 * Draws a sprite as a single textured quad, or as a grid of nine cells when it is sliced and has
 * borders. Render merges the colour with the material, lays out a rectangle around the pivot in
 * local units and maps it to pixels through the object's transform. DrawSlicedSprite gets its
 * rectangle and matrix from the caller, so it needs no transform of its own.
 */
#include "engine/SpriteRenderer.h"

#include "engine/GraphicsDevice.h"
#include "engine/Transform.h"

namespace engine {

Vec2 SpriteRenderer::WorldSize() const {
    Vec3 s = transform().lossyScale();
    Vec2 base = drawMode == SpriteDrawMode::Sliced ? size : sprite.worldSize();
    // Absolute values keep the size positive for mirrored objects: a width of 2 at scale -3 gives
    // 6.
    return {base.x * std::abs(s.x), base.y * std::abs(s.y)};
}

void SpriteRenderer::Render(RenderContext& ctx) {
    if (!sprite.valid() || color.a <= 0) return;
    Color tint = color;
    BlendMode blend = BlendMode::Alpha;
    std::shared_ptr<Texture> texture = sprite.texture;
    if (material) {
        tint = tint * material->tint;
        blend = material->blend;
        texture = ctx.device.Variant(texture, *material);
    }
    Affine2 toPixels = ctx.worldToPixels * transform().LocalToWorld();
    Vec2 wsize = drawMode == SpriteDrawMode::Sliced ? size : sprite.worldSize();
    // Places the pivot at the local origin: a width of 2 with pivot 0.5 spans -1 to 1.
    Rect local{-sprite.pivot.x * wsize.x, -sprite.pivot.y * wsize.y, wsize.x, wsize.y};
    if (drawMode == SpriteDrawMode::Sliced && sprite.hasBorder()) {
        DrawSlicedSprite(ctx.device, texture.get(), sprite, local, 1.f / sprite.pixelsPerUnit, toPixels, tint, blend);
        return;
    }
    float tw = float(texture->width()), th = float(texture->height());
    Rect uv{sprite.rect.x / tw, sprite.rect.y / th, sprite.rect.w / tw, sprite.rect.h / th};
    // Starting at the far edge with a negative extent mirrors the picture within the same
    // rectangle: x 0.25 and width 0.5 become 0.75 and -0.5.
    if (flipX) uv = {uv.x + uv.w, uv.y, -uv.w, uv.h};
    if (flipY) uv = {uv.x, uv.y + uv.h, uv.w, -uv.h};
    Vec2 corners[4] = {
        toPixels.Apply({local.x, local.y + local.h}),
        toPixels.Apply({local.x + local.w, local.y + local.h}),
        toPixels.Apply({local.x + local.w, local.y}),
        toPixels.Apply({local.x, local.y}),
    };
    ctx.device.DrawQuad(texture.get(), corners, uv, tint, blend);
}

void DrawSlicedSprite(GraphicsDevice& device, const Texture* texture, const Sprite& sprite, Rect local,
                      float unitsPerPixel, const Affine2& toPixels, Color color, BlendMode blend) {
    float tw = float(texture->width()), th = float(texture->height());
    // Borders in local units, shrunk when the rectangle is smaller than both borders together.
    float bl = sprite.border[0] * unitsPerPixel, bb = sprite.border[1] * unitsPerPixel;
    float br = sprite.border[2] * unitsPerPixel, bt = sprite.border[3] * unitsPerPixel;
    // Borders of 1 and 3 in a width of 2 are scaled by 0.5 to 0.5 and 1.5, so they meet and the
    // middle column has no width.
    float sx = (bl + br) > local.w && bl + br > 0 ? local.w / (bl + br) : 1;
    float sy = (bb + bt) > local.h && bb + bt > 0 ? local.h / (bb + bt) : 1;
    bl *= sx, br *= sx, bb *= sy, bt *= sy;
    float xs[4] = {local.x, local.x + bl, local.x + local.w - br, local.x + local.w};
    float ys[4] = {local.y, local.y + bb, local.y + local.h - bt, local.y + local.h};
    const Rect& r = sprite.rect;
    // Texture coordinates use the full borders even when the drawn ones shrink, so corners are
    // squeezed, not cropped.
    float us[4] = {r.x, r.x + sprite.border[0], r.x + r.w - sprite.border[2], r.x + r.w};
    float vs[4] = {r.y + r.h, r.y + r.h - sprite.border[1], r.y + sprite.border[3], r.y};  // y down in texture
    Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v[j * 4 + i] = {toPixels.Apply({xs[i], ys[j]}), color, {us[i] / tw, vs[j] / th}};
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Corners of one cell in the 4 by 4 vertex grid, rows running upwards: the middle cell
            // has a=5, b=6, c=10, d=9. Nine cells of two triangles fill all 54 indices.
            int a = j * 4 + i, b = a + 1, c = a + 5, d = a + 4;
            int quad[6] = {a, b, c, a, c, d};
            for (int k : quad) idx[n++] = k;
        }
    device.DrawTriangles(texture, v, 16, idx, n, blend);
}

}  // namespace engine
