/*
 * Draws untextured fills with a shader program that skips the texture lookup. prepare rewrites the
 * command lists before they are rendered, adding callbacks where runs of flat commands begin and
 * end. The renderer calls use at those places, and the first call builds the program from the
 * attribute locations of the renderer's own, which is current at that moment. The projection is
 * copied once after each prepare. If building fails, failed_ is set and the renderer's program
 * draws everything.
 */
#include "toolkit/gl_flat_fill.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

namespace tk {
namespace {

// A single vertex with another UV rules the command out, since one command can hold both text and
// fills.
bool flat(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 white) {
  if (cmd.UserCallback || cmd.ElemCount == 0) return false;
  for (unsigned k = 0; k < cmd.ElemCount; ++k) {
    // The index at IdxOffset + k counts from VtxOffset: with VtxOffset 100, an index of 3 means
    // vertex 103.
    const ImDrawVert& v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + k)])];
    if (v.uv.x != white.x || v.uv.y != white.y) return false;
  }
  return true;
}

// Copying the following command gives the inserted one the same clip rectangle, texture and
// offsets, while an ElemCount of 0 means it draws no indices itself.
ImDrawCmd callback(const ImDrawCmd& next, ImDrawCallback fn, void* user_data) {
  ImDrawCmd cmd = next;
  cmd.ElemCount = 0;
  cmd.UserCallback = fn;
  cmd.UserCallbackData = user_data;
  return cmd;
}

// The GL 2.0 entry points this needs, looked up in the current context.
struct Gl {
  PFNGLCREATESHADERPROC create_shader;
  PFNGLSHADERSOURCEPROC shader_source;
  PFNGLCOMPILESHADERPROC compile_shader;
  PFNGLGETSHADERIVPROC get_shader;
  PFNGLDELETESHADERPROC delete_shader;
  PFNGLCREATEPROGRAMPROC create_program;
  PFNGLATTACHSHADERPROC attach_shader;
  PFNGLBINDATTRIBLOCATIONPROC bind_attrib_location;
  PFNGLLINKPROGRAMPROC link_program;
  PFNGLGETPROGRAMIVPROC get_program;
  PFNGLDELETEPROGRAMPROC delete_program;
  PFNGLGETATTRIBLOCATIONPROC get_attrib_location;
  PFNGLGETUNIFORMLOCATIONPROC get_uniform_location;
  PFNGLGETUNIFORMFVPROC get_uniform;
  PFNGLUNIFORMMATRIX4FVPROC uniform_matrix4;
  PFNGLUSEPROGRAMPROC use_program;

  template <class F>
  static bool load(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
  }
  // Stops at the first entry point not found and leaves the later ones as they were, so the table
  // is usable only after true.
  bool load_all() {
    return load(create_shader, "glCreateShader") && load(shader_source, "glShaderSource") &&
           load(compile_shader, "glCompileShader") && load(get_shader, "glGetShaderiv") &&
           load(delete_shader, "glDeleteShader") && load(create_program, "glCreateProgram") &&
           load(attach_shader, "glAttachShader") && load(bind_attrib_location, "glBindAttribLocation") &&
           load(link_program, "glLinkProgram") && load(get_program, "glGetProgramiv") &&
           load(delete_program, "glDeleteProgram") && load(get_attrib_location, "glGetAttribLocation") &&
           load(get_uniform_location, "glGetUniformLocation") && load(get_uniform, "glGetUniformfv") &&
           load(uniform_matrix4, "glUniformMatrix4fv") && load(use_program, "glUseProgram");
  }
};

// One table shared by all GlFlatFill objects. It starts zeroed, which lets the destructor test
// delete_program before anything was loaded.
Gl& gl() {
  static Gl g{};
  return g;
}

// Position, Color and ProjMtx are also the names looked up in the renderer's program, so they must
// stay the same as there.
constexpr const char* kVertexShader =
    "#version 330 core\n"
    "in vec2 Position;\n"
    "in vec4 Color;\n"
    "uniform mat4 ProjMtx;\n"
    "out vec4 Frag_Color;\n"
    "void main() {\n"
    "  Frag_Color = Color;\n"
    "  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);\n"
    "}\n";
constexpr const char* kFragmentShader =
    "#version 330 core\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = Frag_Color; }\n";

}  // namespace

// Returns the number of flat commands, not of callbacks added. The commands flat, flat, text, flat
// become callback, flat, flat, reset, text, callback, flat, and the result is 3. in_flat carries
// over from list to list because the bound program does too.
int mark_flat_fills(ImDrawData* data, ImVec2 white_uv, ImDrawCallback flat_program, void* user_data) {
  if (!data) return 0;
  int marked = 0;
  bool in_flat = false;  // the renderer's state as the commands so far leave it
  for (int l = 0; l < data->CmdListsCount; ++l) {
    ImDrawList& list = *data->CmdLists[l];
    ImVector<ImDrawCmd> out;
    out.reserve(list.CmdBuffer.Size + 2);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // Draws nothing, so it passes through without causing a program switch.
      if (cmd.ElemCount == 0 && !cmd.UserCallback) {
        out.push_back(cmd);
        continue;
      }
      const bool is_flat = flat(list, cmd, white_uv);
      if (is_flat && !in_flat) out.push_back(callback(cmd, flat_program, user_data));
      // ImDrawCallback_ResetRenderState is a marker the renderer recognises, upon which it sets up
      // its own state again. User callbacks count as not flat, so they also get that state back.
      if (!is_flat && in_flat) out.push_back(callback(cmd, ImDrawCallback_ResetRenderState, nullptr));
      in_flat = is_flat;
      marked += is_flat;
      out.push_back(cmd);
    }
    list.CmdBuffer.swap(out);
  }
  return marked;
}

// Deleting the program needs its GL context to be current.
GlFlatFill::~GlFlatFill() {
  if (program_ && gl().delete_program) gl().delete_program(program_);
}

void GlFlatFill::prepare(ImDrawData* data) {
  if (failed_ || !data) return;
  // Makes the first flat callback read the projection again, as it may have changed since the last
  // frame. The commands hold a pointer to this object, which must therefore outlive their
  // rendering.
  projection_set_ = false;
  mark_flat_fills(data, ImGui::GetIO().Fonts->TexUvWhitePixel, &GlFlatFill::use, this);
}

// Must run while the renderer's program is current, since the attribute locations are taken from
// it. Each failure after shader creation deletes what was made, and program_ is set only once
// linking and the ProjMtx lookup have succeeded.
bool GlFlatFill::build() {
  Gl& g = gl();
  if (!g.load_all()) return false;
  GLint theirs = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &theirs);
  if (theirs <= 0) return false;
  const GLint position = g.get_attrib_location(static_cast<GLuint>(theirs), "Position");
  const GLint color = g.get_attrib_location(static_cast<GLuint>(theirs), "Color");
  if (position < 0 || color < 0) return false;
  auto compile = [&](GLenum kind, const char* source) -> GLuint {
    const GLuint s = g.create_shader(kind);
    g.shader_source(s, 1, &source, nullptr);
    g.compile_shader(s);
    GLint ok = 0;
    g.get_shader(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      g.delete_shader(s);
      return 0;
    }
    return s;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) {
    if (vs) g.delete_shader(vs);
    if (fs) g.delete_shader(fs);
    return false;
  }
  const GLuint p = g.create_program();
  g.attach_shader(p, vs);
  g.attach_shader(p, fs);
  // The renderer's vertex layout: the same attribute places as its own program.
  g.bind_attrib_location(p, static_cast<GLuint>(position), "Position");
  g.bind_attrib_location(p, static_cast<GLuint>(color), "Color");
  // Bound attribute locations take effect only at linking, so both binds must come first.
  g.link_program(p);
  // The shaders are still attached, so GL only marks them here and frees them along with the
  // program.
  g.delete_shader(vs);
  g.delete_shader(fs);
  GLint linked = 0;
  g.get_program(p, GL_LINK_STATUS, &linked);
  projection_ = linked ? g.get_uniform_location(p, "ProjMtx") : -1;
  if (!linked || projection_ < 0) {
    g.delete_program(p);
    return false;
  }
  program_ = p;
  return true;
}

void GlFlatFill::use(const ImDrawList*, const ImDrawCmd* cmd) {
  auto* self = static_cast<GlFlatFill*>(cmd->UserCallbackData);
  if (!self || self->failed_) return;
  // Tried once: after a failure the remaining callbacks return early and prepare adds no more.
  if (!self->program_ && !self->build()) {
    // Drawn by the renderer's own program, as before.
    self->failed_ = true;
    return;
  }
  Gl& g = gl();
  if (!self->projection_set_) {
    // The renderer's own projection for this frame, read back once, so both programs place
    // vertices alike.
    GLint theirs = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &theirs);
    GLfloat projection[16] = {};
    const GLint at = theirs > 0 ? g.get_uniform_location(static_cast<GLuint>(theirs), "ProjMtx") : -1;
    // The renderer's program stays bound, and the next callback tries again because
    // projection_set_ is still false.
    if (at < 0) return;
    g.get_uniform(static_cast<GLuint>(theirs), at, projection);
    // Setting a uniform acts on the current program, so ours has to be bound before the matrix is
    // written. Reading names its program explicitly and could come first.
    g.use_program(self->program_);
    g.uniform_matrix4(self->projection_, 1, GL_FALSE, projection);
    self->projection_set_ = true;
    return;
  }
  g.use_program(self->program_);
}

}  // namespace tk
