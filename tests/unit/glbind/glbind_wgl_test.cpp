// SPDX-License-Identifier: MIT
// The binding on real WGL contexts: a hidden window with a pixel format, a compatibility context
// and a 4.5 core context made through wglCreateContextAttribsARB. GlBindLoad, GlBindLoadWithProc
// and a record fill through GlBindWglResolve agree with each other and with the context's own
// version and extension list, and a clear and a triangle drawn through the table read back right.
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"

#include "support/fake_context.h" // ResetBinding
#include "support/wgl_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring> // std::memcmp
#include <memory>  // std::unique_ptr
#include <set>     // std::set
#include <string>  // std::string

namespace {

// A hidden window with a pixel format, and a context of the asked kind made current on it.
class Window {
  public:
    Window() { WglWindowOpen(&window_, "glbind_wgl_test"); }
    ~Window() { WglWindowClose(&window_); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A compatibility context, current; false with why in *error.
    bool MakeCompatibility(std::string* error) {
        return Done(WglWindowMakeCompatibility(&window_), error);
    }

    // A 4.5 core context through wglCreateContextAttribsARB, which the compatibility context
    // resolves; current.
    bool MakeCore(std::string* error) {
        return Done(WglWindowMakeCore(&window_, nullptr, 4, 5), error);
    }

  private:
    bool Done(int made, std::string* error) const {
        if (made == 0) {
            *error = window_.error;
        }
        return made != 0;
    }
    WglWindow window_{};
};

// opengl32.dll's own export of a command, bypassing the binding.
GlBindProc Export(const char* name) {
    return reinterpret_cast<GlBindProc>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
}

// The context's own extension list, asked of the context without the binding: the string from
// opengl32.dll's glGetString, or glGetStringi's names through wglGetProcAddress.
std::set<std::string> ContextExtensions(bool indexed) {
    std::set<std::string> names;
    if (!indexed) {
        const auto getString = reinterpret_cast<GLBINDPROC_glGetString>(Export("glGetString"));
        const char* text = reinterpret_cast<const char*>(getString(GL_EXTENSIONS));
        for (std::string rest = text != nullptr ? text : ""; !rest.empty();) {
            const size_t space = rest.find(' ');
            if (space != 0) {
                names.insert(rest.substr(0, space));
            }
            rest = space == std::string::npos ? "" : rest.substr(space + 1);
        }
        return names;
    }
    const auto getStringi = reinterpret_cast<GLBINDPROC_glGetStringi>(
        reinterpret_cast<void (*)(void)>(wglGetProcAddress("glGetStringi")));
    const auto getIntegerv = reinterpret_cast<GLBINDPROC_glGetIntegerv>(Export("glGetIntegerv"));
    GLint count = 0;
    getIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        names.insert(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i)));
    }
    return names;
}

// Every gl extension flag is 1 exactly when the context lists the extension.
void ExpectFlagsMatch(const std::set<std::string>& listed, const int* recordFlags) {
    ASSERT_FALSE(listed.empty());
    const GlBindApiInfo& gl = GlBindApis[GlBindApiGL];
    int set = 0;
    for (size_t i = 0; i < gl.ExtensionCount; ++i) {
        const GlBindExtensionInfo& extension = gl.Extensions[i];
        const int flag =
            recordFlags != nullptr ? recordFlags[extension.FlagIndex] : *extension.Flag;
        EXPECT_EQ(flag, listed.count(extension.Name) == 1 ? 1 : 0) << extension.Name;
        set += flag;
    }
    EXPECT_GT(set, 50);
}

// The table's entries, as bytes.
std::string TableBytes() {
    return std::string(reinterpret_cast<const char*>(&GlBindEntryPoints),
                       GlBindEntryInfoCount * sizeof(GlBindProc));
}

class Wgl : public ::testing::Test {
  protected:
    void SetUp() override { ResetBinding(); }
    void TearDown() override { ResetBinding(); }
    Window window;
};

TEST_F(Wgl, CompatibilityContextLoadsAlike) {
    std::string error;
    ASSERT_TRUE(window.MakeCompatibility(&error)) << error;
    ASSERT_EQ(GlBindLoad(), 1) << GlBindReasonText(GlBindLastReason());
    EXPECT_GE(GlBindVersion.Major, 3);
    EXPECT_EQ(GLBIND_GL_VERSION_1_1, 1);
    // The OpenGL 1.1 commands come from opengl32.dll's exports, the rest from wglGetProcAddress.
    EXPECT_EQ(reinterpret_cast<GlBindProc>(GlBindEntryPoints.glbind_glClear), Export("glClear"));
    EXPECT_NE(GlBindEntryPoints.glbind_glGenFramebuffers, nullptr);
    const bool indexed = GlBindVersion.Major >= 3;
    ExpectFlagsMatch(ContextExtensions(indexed), nullptr);
    const std::string loaded = TableBytes();

    ResetBinding();
    ASSERT_EQ(GlBindLoadWithProc(GlBindWglResolve), 1) << GlBindReasonText(GlBindLastReason());
    EXPECT_TRUE(TableBytes() == loaded) << "GlBindLoadWithProc(GlBindWglResolve) differs";
    EXPECT_EQ(GlBindWglResolve("glClear"), Export("glClear"));
    EXPECT_EQ(GlBindWglResolve("glGenFramebuffers"),
              reinterpret_cast<GlBindProc>(GlBindEntryPoints.glbind_glGenFramebuffers));
    EXPECT_EQ(GlBindWglResolve("glNoSuchCommand"), nullptr);
}

TEST_F(Wgl, CoreContextLoadsAndFillsARecord) {
    std::string error;
    ASSERT_TRUE(window.MakeCore(&error)) << error;
    ASSERT_EQ(GlBindLoad(), 1) << GlBindReasonText(GlBindLastReason());
    EXPECT_EQ(GlBindVersion.Major, 4);
    EXPECT_EQ(GlBindVersion.Minor, 5);
    EXPECT_EQ(GLBIND_GL_VERSION_4_5, 1);
    EXPECT_EQ(GLBIND_GL_VERSION_4_6, 0);
    const std::set<std::string> listed = ContextExtensions(true);
    ExpectFlagsMatch(listed, nullptr);

    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    ASSERT_EQ(GlBindContextLoadWithProc(record.get(), GlBindWglResolve), 1)
        << GlBindReasonText(record->Reason);
    EXPECT_EQ(record->Version.Major, 4);
    EXPECT_EQ(record->Version.Minor, 5);
    ExpectFlagsMatch(listed, record->Flags);
    EXPECT_EQ(std::memcmp(record->Entries, &GlBindEntryPoints, sizeof record->Entries), 0)
        << "the record's entries differ from GlBindLoad's";
}

// ---- Drawing through the table --------------------------------------------------------------

constexpr int Size = 32;

const char* const VertexShader = "#version 330 core\n"
                                 "layout(location = 0) in vec2 position;\n"
                                 "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const FragmentShader = "#version 330 core\n"
                                   "out vec4 colour;\n"
                                   "void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }\n";

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    return shader;
}

// The RGBA bytes at (x, y) of the bound framebuffer.
std::string PixelAt(int x, int y) {
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::string(reinterpret_cast<const char*>(rgba), 4);
}

TEST_F(Wgl, ClearAndTriangleThroughTheTableReadBack) {
    std::string error;
    ASSERT_TRUE(window.MakeCore(&error)) << error;
    ASSERT_EQ(GlBindLoad(), 1) << GlBindReasonText(GlBindLastReason());

    // An offscreen target, since a hidden window's pixels need not exist.
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Size, Size);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    glViewport(0, 0, Size, Size);

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::string blue("\x00\x00\xff\xff", 4);
    const std::string red("\xff\x00\x00\xff", 4);
    EXPECT_EQ(PixelAt(Size / 2, Size / 2), blue);

    const GLuint program = glCreateProgram();
    const GLuint vertex = Compile(GL_VERTEX_SHADER, VertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentShader);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    // A triangle over the lower left half: the centre of the lower left quarter is inside, the
    // upper right corner is not.
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    GLuint array = 0;
    GLuint buffer = 0;
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(PixelAt(Size / 4, Size / 4), red);
    EXPECT_EQ(PixelAt(Size - 2, Size - 2), blue);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &array);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}

} // namespace
