/*
 * Draws triangles and meshes through OpenGL, keeping GPU copies of textures, meshes and render
 * textures in maps keyed by address. A caller binds a target, clears, then draws: DrawTriangles
 * streams its vertices on each call, while DrawMesh uploads a mesh once per version and draws it
 * instanced. Both pick a shader variant from the draw's parameters, built on first use, and set
 * the rest in ApplyState. A version or instance id beside each entry tells when it is stale, and
 * EndFrame frees those long unused. Outside the constructor and destructor the context must
 * already be current.
 */
#include "engine/gl/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/app/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine::gl {
namespace {

// Each program is built in variants (see Variant below); the defines come
// before the sources.
const char* kVertexSource = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef INSTANCED
// Kept meshes drawn many times: the model matrix comes per instance
// (attribute locations 4 to 7, one column each).
layout(location = 4) in mat4 aModel;
uniform mat4 uViewProjection;
#else
uniform mat4 uMvp;
uniform mat4 uModel;
#endif
uniform vec4 uUvTransform;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
#ifdef INSTANCED
    vec4 world = aModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    vWorld = world.xyz;
#else
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vWorld = (uModel * vec4(aPosition, 1.0)).xyz;
#endif
    vUv = aUv * uUvTransform.zw + uUvTransform.xy;
    vColor = aColor;
}
)";

// Must match aModel's location in the vertex shader. A mat4 takes four locations, so 4 to 7 are
// used, right after the vertex attributes at 0 to 3.
constexpr GLuint kModelLocation = 4;
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "instance matrices are sent as 16 floats, column by column");

// Records the attribute pointers in the bound vertex array, reading from whatever buffer is bound
// to GL_ARRAY_BUFFER, so both must be bound first. The locations are those of the vertex shader.
// The pointers keep the buffer's name, so refilling that buffer later needs no new layout.
void VertexLayout() {
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

// Lighting uses the face normal from screen-space derivatives: the content's
// low-poly meshes share corner vertices, whose averaged normals look soft.
// The variants leave out what a draw does not use (the white texture's
// sample multiplies by exactly 1, a cut-off of 0 drops nothing), so each
// gives the same pixels as the whole program at less fragment work.
const char* kFragmentSource = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform float uAmbient;
uniform float uCutoff;
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 c = texture(uTex, vUv) * uColor * vColor;
#else
    vec4 c = uColor * vColor;
#endif
#ifdef CUTOFF
    if (c.a < uCutoff) discard;
#endif
#ifdef LIT
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    float d = abs(dot(n, -uLightDir));
    c.rgb *= uAmbient + (1.0 - uAmbient) * d;
#endif
    fragColor = c;
}
)";

// Returns 0 after logging the compiler's message; GL never gives 0 as a shader name. The source
// goes in as three strings because #version has to come before everything else, the defines
// included.
unsigned Compile(GLenum type, const std::string& defines, const char* source) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {"#version 330 core\n", defines.c_str(), source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("GL: shader compile failed: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLint WrapOf(const Texture& t) {
    switch (t.wrapMode) {
        case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
        case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
        // Mirroring once has no wrap mode in core 3.3, so it is drawn as a clamp.
        case TextureWrapMode::MirrorOnce: return GL_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

}  // namespace

// Every early return leaves ok_ false, and the draw methods then do nothing. The context is kept
// by reference, so it must outlive the device.
GlDevice::GlDevice(GlContext& context) : context_(context) {
    if (!context_.MakeCurrent()) {
        Log::Error("GL: context could not be made current");
        return;
    }
    // The plain variant of each program, to know at once that GL can build them.
    if (!ProgramFor(false, 0) || !ProgramFor(true, 0)) return;
    glGenVertexArrays(1, &vao_);
    // Bound before the buffers: the element buffer binding is stored in the vertex array, and core
    // GL has no default one to store it in.
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    VertexLayout();
    glGenBuffers(1, &instanceVbo_);

    // One opaque white texel, which stands in for a missing or unusable texture: multiplying by it
    // leaves the draw's colour as it is.
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Both sides of a face are drawn; the shader's abs() lights them alike.
    glDisable(GL_CULL_FACE);
    // Equal depth passes, so geometry drawn again at the same depth shows over the first.
    glDepthFunc(GL_LEQUAL);
    BindTarget(nullptr);
    ok_ = true;
}

GlDevice::~GlDevice() {
    // GL names mean something only in their own context. If it can't be made current, nothing is
    // deleted here, since the calls could hit another context's objects.
    if (!context_.MakeCurrent()) return;
    for (auto& [key, m] : meshes_) FreeMesh(m);
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [key, t] : targets_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.colorTexture);
        glDeleteRenderbuffers(1, &t.depthBuffer);
    }
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (auto& kind : programs_)
        for (auto& info : kind)
            if (info.program) glDeleteProgram(info.program);
}

// Builds the index into programs_ from independent bits. A SimpleLit draw with a real texture and
// cut-off 0.5 gives kLit | kTextured | kCutoff; the same draw with white_ loses kTextured, so the
// fallback texture costs no sample.
int GlDevice::Variant(const DrawParams& p) const {
    const bool textured = p.program != Program::UnlitColor && p.texture != 0 && p.texture != white_;
    return (p.program == Program::SimpleLit ? kLit : 0) | (textured ? kTextured : 0) |
           (p.alphaCutoff > 0.0f ? kCutoff : 0);
}

// Builds a variant at its first use and keeps it. A failure is remembered too, so a broken variant
// is compiled and logged once, not at every draw, and its draws are skipped. Building leaves the
// new program in use, so callers select theirs after this call.
const GlDevice::ProgramInfo* GlDevice::ProgramFor(bool instanced, int variant) {
    ProgramInfo& info = programs_[instanced ? 1 : 0][variant];
    if (info.program) return &info;
    if (info.failed) return nullptr;
    info.failed = !BuildProgram(info, instanced, variant);
    return info.failed ? nullptr : &info;
}

bool GlDevice::BuildProgram(ProgramInfo& info, bool instanced, int variant) {
    std::string defines;
    if (variant & kLit) defines += "#define LIT\n";
    if (variant & kTextured) defines += "#define TEXTURED\n";
    if (variant & kCutoff) defines += "#define CUTOFF\n";
    // INSTANCED changes only where the vertex shader gets its matrices; the fragment shader is the
    // same for both kinds.
    const unsigned vs = Compile(GL_VERTEX_SHADER, defines + (instanced ? "#define INSTANCED\n" : ""), kVertexSource);
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, defines, kFragmentSource);
    if (!vs || !fs) return false;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them here and frees them along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("GL: program link failed: ") + log);
        glDeleteProgram(p);
        return false;
    }
    info.program = p;
    // A uniform that a variant leaves out gets location -1, and GL ignores a glUniform call on -1.
    // That lets ApplyState set the same values for every variant without asking which one it has.
    info.mvp = glGetUniformLocation(p, "uMvp");
    info.model = glGetUniformLocation(p, "uModel");
    info.viewProjection = glGetUniformLocation(p, "uViewProjection");
    info.color = glGetUniformLocation(p, "uColor");
    info.tex = glGetUniformLocation(p, "uTex");
    info.uvTransform = glGetUniformLocation(p, "uUvTransform");
    info.lightDir = glGetUniformLocation(p, "uLightDir");
    info.ambient = glGetUniformLocation(p, "uAmbient");
    info.cutoff = glGetUniformLocation(p, "uCutoff");
    // Uniform values are kept in the program object, so the texture unit and the light are set
    // once here and not per draw. glUniform writes to the program in use, hence this call first.
    glUseProgram(p);
    glUniform1i(info.tex, 0);
    // A sun from above, slightly from the front-left.
    const Vector3 light = Vector3(0.3f, -1.0f, 0.45f).Normalized();
    glUniform3f(info.lightDir, light.x, light.y, light.z);
    // The share of light a face gets when edge-on to the sun. A face pointing straight up has d =
    // 0.88, so its colour is scaled by 0.45 + 0.55 * 0.88 = 0.93.
    glUniform1f(info.ambient, 0.45f);
    return true;
}

// Null means the context's own target. Its size is asked for at each bind, so a resize takes
// effect at the next one. The viewport is reset to the whole target, so a SetViewport call has to
// come after this.
void GlDevice::BindTarget(const RenderTarget* target) {
    if (target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        targetWidth_ = target->width;
        targetHeight_ = target->height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, context_.DefaultFramebuffer());
        targetWidth_ = context_.Width();
        targetHeight_ = context_.Height();
    }
    glViewport(0, 0, targetWidth_, targetHeight_);
}

// In GL pixels from the bottom left corner, and in force until the next BindTarget.
void GlDevice::SetViewport(const PixelRect& r) { glViewport(r.x, r.y, r.width, r.height); }

// glClear ignores the viewport but obeys the scissor and the write masks. An area is therefore set
// as a scissor, and the masks are opened first: after a draw with depthWrite off, the depth clear
// would otherwise do nothing. ApplyState sets the depth mask again for the next draw.
void GlDevice::Clear(bool color, const Color& value, bool depth, std::optional<PixelRect> area) {
    if (!color && !depth) return;
    if (area) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(area->x, area->y, area->width, area->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    GLbitfield bits = 0;
    if (color) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(value.r, value.g, value.b, value.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glDepthMask(GL_TRUE);
        // 1.0 is the far end, so with GL_LEQUAL anything inside the depth range passes on a
        // cleared buffer.
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

// Acts on the texture bound to GL_TEXTURE_2D, which must be e's. With `mips` the levels must
// already have been generated, or GL treats the texture as incomplete. The settings are stored in
// e so that callers can skip this when nothing changed.
void GlDevice::Sampling(CachedTexture& e, bool linear, int wrap, bool mips) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mips ? GL_LINEAR_MIPMAP_LINEAR : (linear ? GL_LINEAR : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    e.linear = linear;
    e.wrap = wrap;
    e.mips = mips;
}

unsigned GlDevice::Upload(CachedTexture& e, std::uint64_t version, int width, int height, const void* rgba,
                          bool linear, int wrap, bool mips) {
    const bool fresh = e.name == 0;
    if (fresh) glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_2D, e.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // New storage only when the size changes; otherwise the pixels are replaced in place, under
    // the same name.
    if (fresh || e.width != width || e.height != height)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Made again at each upload, because the smaller levels would still show the old pixels.
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // A fresh texture always needs this: GL's default minifying filter expects mip levels, and the
    // defaults in e could match the wanted values by chance.
    if (fresh || e.linear != linear || e.wrap != wrap || e.mips != mips) Sampling(e, linear, wrap, mips);
    e.version = version;
    e.width = width;
    e.height = height;
    ++stats_.textureUploads;
    return e.name;
}

// Gives the GL name to draw `texture` with, uploading only when the cached copy is stale. White
// comes back for a destroyed or empty texture.
unsigned GlDevice::TextureFor(const Texture& texture) {
    if (texture.isDestroyed() || texture.width() <= 0 || texture.height() <= 0) return white_;
    if (auto* rt = dynamic_cast<const RenderTexture*>(&texture)) {
        // Drawn on the GPU already, so it is sampled directly. Without a target it goes on as an
        // ordinary texture, from its own pixels.
        if (const RenderTarget* t = FindTarget(*rt)) return t->colorTexture;
    }
    CachedTexture& e = textures_[&texture];
    e.lastUsed = frame_;
    // Texture2D counts its Apply calls; the instance id tells a new texture
    // that reuses a freed one's address apart.
    std::uint64_t version = texture.instanceId() << 24;
    if (auto* t2 = dynamic_cast<const Texture2D*>(&texture)) version |= static_cast<std::uint64_t>(t2->version() & 0xFFFFFF);
    else version |= frame_ & 0xFFFFFF;  // pixels without a version: once a frame
    const bool linear = texture.filterMode != FilterMode::Point;
    const int wrap = WrapOf(texture);
    // Mip levels for filtered textures that ask for them, so the far ground
    // does not shimmer.
    const auto* t2 = dynamic_cast<const Texture2D*>(&texture);
    const bool mips = linear && t2 && t2->mipmapCount() > 1;
    // Same pixels: at most the sampling changes, which needs no upload. Levels are generated here
    // only when mips are newly switched on.
    if (e.name && e.version == version && e.width == texture.width() && e.height == texture.height()) {
        if (e.linear != linear || e.wrap != wrap || e.mips != mips) {
            glBindTexture(GL_TEXTURE_2D, e.name);
            if (mips && !e.mips) glGenerateMipmap(GL_TEXTURE_2D);
            Sampling(e, linear, wrap, mips);
        }
        return e.name;
    }
    const auto& px = texture.pixels32();
    // Uploading would read past the end of a short array. The entry keeps its old version, so the
    // next call tries again.
    if (px.size() != static_cast<std::size_t>(texture.width()) * texture.height()) return white_;
    return Upload(e, version, texture.width(), texture.height(), px.data(), linear, wrap, mips);
}

// The caller picks the key and the version, and must change the version when the pixels change, as
// they are not compared. Too few bytes give white: a 2 x 2 picture needs 16. A change of `linear`
// also uploads again.
unsigned GlDevice::TextureFromRgba(const void* key, std::uint64_t version, int width, int height,
                                   std::span<const std::uint8_t> rgba, bool linear) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return white_;
    CachedTexture& e = textures_[key];
    e.lastUsed = frame_;
    if (e.name && e.version == version && e.width == width && e.height == height && e.linear == linear)
        return e.name;
    return Upload(e, version, width, height, rgba.data(), linear, GL_CLAMP_TO_EDGE, false);
}

// Looks in both maps, since a render texture may have been uploaded from its pixels before it got
// a target. An unknown key does nothing.
void GlDevice::ReleaseTexture(const void* key) {
    if (auto it = textures_.find(key); it != textures_.end()) {
        glDeleteTextures(1, &it->second.name);
        textures_.erase(it);
    }
    if (auto it = targets_.find(key); it != targets_.end()) {
        glDeleteFramebuffers(1, &it->second.framebuffer);
        glDeleteTextures(1, &it->second.colorTexture);
        glDeleteRenderbuffers(1, &it->second.depthBuffer);
        targets_.erase(it);
    }
}

// A lookup only: it creates nothing and leaves lastUsed alone.
const RenderTarget* GlDevice::FindTarget(const RenderTexture& texture) const {
    auto it = targets_.find(&texture);
    // A target left by a texture that was freed at this address is not this one's.
    if (it == targets_.end() || it->second.texture != texture.instanceId()) return nullptr;
    return &it->second;
}

// Finds or makes the framebuffer for a render texture and marks it used. When the size or the
// instance id differs, the same GL names get new storage, so the old picture is gone.
const RenderTarget& GlDevice::TargetFor(const RenderTexture& texture) {
    RenderTarget& t = targets_[&texture];
    t.lastUsed = frame_;
    // GL can't complete a framebuffer with a zero-sized attachment, so an empty texture gets 1 x
    // 1.
    const int w = std::max(1, texture.width()), h = std::max(1, texture.height());
    if (t.framebuffer && t.width == w && t.height == h && t.texture == texture.instanceId()) return t;
    t.texture = texture.instanceId();
    if (!t.framebuffer) {
        glGenFramebuffers(1, &t.framebuffer);
        glGenTextures(1, &t.colorTexture);
        glGenRenderbuffers(1, &t.depthBuffer);
    }
    glBindTexture(GL_TEXTURE_2D, t.colorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const bool linear = texture.filterMode != FilterMode::Point;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    // This may run while another target is being drawn into, so the binding is put back
    // afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colorTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depthBuffer);
    // Logged only; the target is still returned.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("GL: render texture target incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    t.width = w;
    t.height = h;
    return t;
}

// Copies a drawn target back into the render texture's own pixels, for code that reads them on the
// CPU. glReadPixels waits for the drawing to finish, so it is costly within a frame. Nothing
// happens without a target, or when the texture's size no longer matches it.
void GlDevice::ReadBack(const RenderTexture& texture) {
    const RenderTarget* t = FindTarget(texture);
    if (!t || texture.width() != t->width || texture.height() != t->height) return;
    Texture2D copy(t->width, t->height, TextureFormat::RGBA32, false);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(t->width) * t->height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    copy.LoadRawTextureData(bytes);
    // Blit copies same-size pixels one to one; keep the active target as it was.
    RenderTexture* active = RenderTexture::GetActive();
    Graphics::Blit(&copy, const_cast<RenderTexture*>(&texture));
    RenderTexture::SetActive(active);
}

// The program must already be in use, as glUniform writes to the current one. Each state is set
// both ways, on or off, so a draw inherits nothing from the one before it.
void GlDevice::ApplyState(const ProgramInfo& info, const DrawParams& p) {
    glUniform4f(info.color, p.color.r, p.color.g, p.color.b, p.color.a);
    // Offset in xy, scale in zw: with scale 2 and offset 0.25 a uv of 0.5 becomes 1.25.
    glUniform4f(info.uvTransform, p.uvOffset.x, p.uvOffset.y, p.uvScale.x, p.uvScale.y);
    glUniform1f(info.cutoff, p.alphaCutoff);
    glActiveTexture(GL_TEXTURE0);
    const bool textured = p.program != Program::UnlitColor && p.texture != 0;
    glBindTexture(GL_TEXTURE_2D, textured ? p.texture : white_);

    if (p.blend) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1.0 gives 0.5
        // + 1.0 * 0.5 = 1.0, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    if (p.depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    // With the depth test off GL writes no depth, whatever this mask says.
    glDepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
    if (p.scissor) {
        glEnable(GL_SCISSOR_TEST);
        // A negative size is a GL error that would leave the previous rectangle in force; 0 draws
        // nothing.
        glScissor(p.scissor->x, p.scissor->y, std::max(0, p.scissor->width), std::max(0, p.scissor->height));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// For geometry that changes from call to call: it is sent again each time through the shared
// buffers, with the model matrix as a uniform.
void GlDevice::DrawTriangles(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                             const DrawParams& p) {
    if (!ok_ || vertices.empty() || indices.size() < 3) return;
    // Counts as if drawn, without touching GL.
    if (!submit_) {
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(indices.size() / 3);
        return;
    }
    const ProgramInfo* program = ProgramFor(false, Variant(p));
    if (!program) return;
    glUseProgram(program->program);
    glBindVertexArray(vao_);
    // Model first, then view and projection: the rightmost matrix is applied first.
    const Matrix4x4 mvp = p.viewProjection * p.model;
    glUniformMatrix4fv(program->mvp, 1, GL_FALSE, mvp.Data());
    glUniformMatrix4fv(program->model, 1, GL_FALSE, p.model.Data());
    ApplyState(*program, p);

    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Fresh storage per call lets the driver keep the old data for draws still in flight instead
    // of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                 GL_STREAM_DRAW);
    // Leftover indices are dropped: 7 indices draw 6, that is 2 triangles.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size() / 3 * 3), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_SCISSOR_TEST);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(indices.size() / 3);
}

// Zeroes the names, so freeing twice does no harm and BuffersFor would create them anew.
void GlDevice::FreeMesh(MeshBuffers& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.ibo) glDeleteBuffers(1, &b.ibo);
    b.vao = b.vbo = b.ibo = 0;
}

void GlDevice::ReleaseMesh(const Mesh& mesh) {
    if (auto it = meshes_.find(&mesh); it != meshes_.end()) {
        FreeMesh(it->second);
        meshes_.erase(it);
    }
}

// Returns the mesh's GPU buffers, filling them again when the version changed. The vertex array is
// set up only once, since a refill keeps the buffer names it points to.
GlDevice::MeshBuffers& GlDevice::BuffersFor(const Mesh& mesh) {
    MeshBuffers& b = meshes_[&mesh];
    b.lastUsed = frame_;
    // The version differs between any two meshes, so a new mesh at a freed
    // one's address fills the buffers again too.
    if (b.vao && b.version == mesh.version()) return b;
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        VertexLayout();
        // All meshes read their matrices from the one instance buffer, which DrawMesh refills
        // before each draw.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(kModelLocation + column);
            // Stride 64 bytes, with the columns at 0, 16, 32 and 48.
            glVertexAttribPointer(kModelLocation + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                  reinterpret_cast<void*>(column * 4 * sizeof(float)));
            // Advances once per instance, not per vertex.
            glVertexAttribDivisor(kModelLocation + column, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    }
    // Missing channels draw as they always did: no uv (0, 0), white.
    const auto& pos = mesh.vertices();
    const auto& nrm = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& col = mesh.colors();
    // A member, so its memory is reused from mesh to mesh.
    staging_.assign(pos.size(), Vertex{});
    for (std::size_t i = 0; i < pos.size(); ++i) {
        Vertex& v = staging_[i];
        v.position = pos[i];
        if (i < nrm.size()) v.normal = nrm[i];
        if (i < uv.size()) v.uv = uv[i];
        if (i < col.size()) v.color = col[i];
    }
    std::vector<std::uint32_t> indices;
    b.submeshes.assign(static_cast<std::size_t>(std::max(0, mesh.subMeshCount())), {});
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& tris = mesh.GetTriangles(s);
        const std::size_t count = tris.size() / 3 * 3;
        // All submeshes share one index buffer, each with its start and count. Lists of 7 and 6
        // indices give {0, 6} and {6, 6}.
        b.submeshes[static_cast<std::size_t>(s)] = {indices.size(), static_cast<int>(count)};
        indices.insert(indices.end(), tris.begin(), tris.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // On a refill another vertex array may be bound, and binding the index buffer below would
    // change that one.
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(Vertex)), staging_.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    b.version = mesh.version();
    ++stats_.meshUploads;
    return b;
}

// Draws one submesh once per matrix in `models`, in a single call; p.model is not read. The vertex
// shader multiplies by viewProjection itself.
void GlDevice::DrawMesh(const Mesh& mesh, int submesh, std::span<const Matrix4x4> models, const DrawParams& p) {
    if (!ok_ || models.empty() || mesh.vertexCount() == 0) return;
    const int count = static_cast<int>(mesh.GetTriangles(submesh).size() / 3 * 3);
    if (count < 3) return;
    const int instances = static_cast<int>(models.size());
    if (!submit_) {
        ++stats_.drawCalls;
        stats_.triangles += count / 3 * instances;
        return;
    }
    const ProgramInfo* program = ProgramFor(true, Variant(p));
    if (!program) return;
    // Binds vertex arrays and buffers of its own when it fills, so the bindings for this draw come
    // after it.
    const MeshBuffers& b = BuffersFor(mesh);
    glUseProgram(program->program);
    glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, p.viewProjection.Data());
    ApplyState(*program, p);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(models.size_bytes()), models.data(), GL_STREAM_DRAW);
    const auto& range = b.submeshes[static_cast<std::size_t>(submesh)];
    glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(range.first * sizeof(std::uint32_t)), instances);
    glDisable(GL_SCISSOR_TEST);
    ++stats_.drawCalls;
    // 36 indices with 10 matrices count as 12 * 10 = 120 triangles, but one draw call.
    stats_.triangles += count / 3 * instances;
}

// Call once per frame: the counter also stands in for the version of textures that have none.
void GlDevice::EndFrame() {
    // Uploads nobody asked for in a while belong to textures that are gone.
    constexpr std::uint64_t kKeepFrames = 120;
    ++frame_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // An entry last used in frame 10 goes when the counter reaches 131. If a texture or mesh
        // is asked for later, it is simply uploaded again.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteTextures(1, &it->second.name);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            FreeMesh(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            glDeleteFramebuffers(1, &it->second.framebuffer);
            glDeleteTextures(1, &it->second.colorTexture);
            glDeleteRenderbuffers(1, &it->second.depthBuffer);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

// Maps pixels to clip space with y up from the bottom left: at width 800, x = 400 lands on 0. The
// minimum of 1 avoids a division by zero for an empty size.
Matrix4x4 GlDevice::PixelProjection(int width, int height) {
    return Matrix4x4::Ortho(0.0f, static_cast<float>(std::max(1, width)), 0.0f, static_cast<float>(std::max(1, height)),
                            -1.0f, 1.0f);
}

}  // namespace engine::gl
