// SPDX-License-Identifier: MIT
// Recording OpenGL and GLU for tests: every recorded command appends one Call to the log and
// applies its effect on a small emulation (matrix stacks, enable set, current normal, display
// lists, texture names). Commands issued while a list is compiled are stored in the list and
// replayed, with their effects, by glCallList. The GLU quadric functions are defined here, in
// the same object file as Install(), so that linking the recorder overrides libGLU's for
// every call a test program makes.
#include "support/gl_recorder.h"

#include <algorithm> // std::find, std::find_if
#include <cmath>     // std::cos, std::sin, std::sqrt
#include <map>       // display lists by id
#include <memory>    // std::unique_ptr for live quadrics
#include <set>       // the enable set

// ---- Types ------------------------------------------------------------------

// GLU keeps this record private; the fake keeps what the tests ask about.
struct GLUquadric {
    // The initial values are GLU's own defaults for a new quadric, so a program that sets nothing
    // is recorded with the state it would really have.
    GLenum Orientation = GLU_OUTSIDE;
    GLenum Normals = GLU_SMOOTH;
    GLenum DrawStyle = GLU_FILL;
    GLboolean Texture = GL_FALSE;
};

namespace glrec {
namespace {

// The last entry is the top of the stack. Limit counts the bottom entry as well: with 32, a fresh
// stack takes 31 pushes and the 32nd is an error.
struct MatrixStack {
    std::vector<Matrix> Entries;
    std::size_t Limit;
};

// The whole emulated GL state sits in one value, so that Reset can replace it in a single
// assignment. The matrix stacks are empty here and unusable until Reset gives each its bottom
// matrix.
struct Emulation {
    std::vector<Call> Log;
    MatrixStack Modelview{{}, 32};
    MatrixStack Projection{{}, 32};
    MatrixStack Texture{{}, 10};
    GLenum Mode = GL_MODELVIEW;
    std::set<GLenum> EnabledCaps;
    bool DepthWrites = true;
    Point Normal{0.0, 0.0, 1.0};
    std::map<GLuint, std::vector<Call>> Lists; // generated ids, with their compiled calls
    GLuint NextList = 1;
    // The list being compiled, or 0 for none; 0 is never a valid list id.
    GLuint Compiling = 0;
    GLenum CompileMode = 0;
    GLuint NextTexture = 1;
    // Pushes on a full stack and pops of the last entry. They are counted here because the
    // recorded glGetError always answers GL_NO_ERROR.
    int StackErrors = 0;
    int ReplayDepth = 0;
};

// ---- State and constants ----------------------------------------------------

Emulation E;
// Kept outside E, so quadrics survive a Reset and the count of live ones carries over. Holding
// them by pointer keeps their addresses fixed while the vector grows, which callers rely on.
std::vector<std::unique_ptr<GLUquadric>> Quadrics;

constexpr double Pi = 3.141592653589793;
constexpr int MaxListNesting = 64; // OpenGL's minimum; deeper glCallList nesting is ignored

// ---- Internal helpers -------------------------------------------------------

Matrix Identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Matrices are column-major, as in OpenGL: the element at row and col is m[col * 4 + row]. The
// result is a times b, so b acts on a point first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

// Any mode other than projection or texture falls back to the modelview stack.
MatrixStack& Current() {
    if (E.Mode == GL_PROJECTION) {
        return E.Projection;
    }
    if (E.Mode == GL_TEXTURE) {
        return E.Texture;
    }
    return E.Modelview;
}

// The new matrix goes on the right, so the latest command acts on vertices first. After a
// translation by (1, 0, 0) and a scale by 2, the point (1, 0, 0) lands on x = 3: scaled to 2, then
// moved by 1.
void MultiplyCurrent(const Matrix& m) {
    Matrix& top = Current().Entries.back();
    top = Multiply(top, m);
}

// Follows glRotatef: angle in degrees, axis of any length. For 90 degrees about z, c is 0 and s is
// 1, so m[1] = 1 and m[4] = -1, and the x axis turns onto the y axis.
Matrix Rotation(double degrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    Matrix m = Identity();
    // A zero axis cannot be normalised; identity keeps NaNs out of the matrix stack.
    if (length == 0.0) {
        return m;
    }
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(degrees * Pi / 180.0);
    const double s = std::sin(degrees * Pi / 180.0);
    const double t = 1.0 - c;
    m[0] = x * x * t + c;
    m[1] = y * x * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    return m;
}

// Expects left, right, bottom, top, near, far, in the order both recorders pass them. Opposite
// planes must differ, since their differences are divisors.
Matrix Frustum(const std::vector<double>& a, bool ortho) {
    const double l = a[0], r = a[1], b = a[2], t = a[3], n = a[4], f = a[5];
    Matrix m{};
    if (ortho) {
        m[0] = 2.0 / (r - l);
        m[5] = 2.0 / (t - b);
        // Maps the near plane to -1 and the far plane to 1. With near 1 and far 3, m[10] is -1 and
        // m[14] is -2, so z = -1 gives -1 and z = -3 gives 1.
        m[10] = -2.0 / (f - n);
        m[12] = -(r + l) / (r - l);
        m[13] = -(t + b) / (t - b);
        m[14] = -(f + n) / (f - n);
        m[15] = 1.0;
    } else {
        m[0] = 2.0 * n / (r - l);
        m[5] = 2.0 * n / (t - b);
        m[8] = (r + l) / (r - l);
        m[9] = (t + b) / (t - b);
        m[10] = -(f + n) / (f - n);
        // This puts -z into w, which makes the later division perspective. With near 1 and far 3,
        // m[10] is -2 and m[14] is -3: z = -3 gives 3 over a w of 3, hence depth 1.
        m[11] = -1.0;
        m[14] = -2.0 * f * n / (f - n);
    }
    return m;
}

// Needs at least 16 values, in OpenGL's column-major order; the glLoadMatrixf and glMultMatrixf
// recorders pass exactly 16.
Matrix FromArgs(const std::vector<double>& a) {
    Matrix m{};
    std::copy(a.begin(), a.begin() + 16, m.begin());
    return m;
}

void Replay(GLuint list);

// What a command does to the emulated state.
void Apply(const Call& c) {
    // Dispatch is by recorded name, so a name here must match the string its recorder passes to
    // Issue. A command without a branch, such as glVertex3f or glBindTexture, is logged and
    // changes no state.
    const std::string& n = c.Name;
    const std::vector<double>& a = c.Args;
    MatrixStack& stack = Current();
    if (n == "glPushMatrix") {
        // A push on a full stack leaves it unchanged, as OpenGL does on overflow.
        if (stack.Entries.size() >= stack.Limit) {
            ++E.StackErrors;
        } else {
            stack.Entries.push_back(stack.Entries.back());
        }
    } else if (n == "glPopMatrix") {
        // The bottom matrix is never popped, because the rest of the code reads back() without
        // testing for an empty stack.
        if (stack.Entries.size() <= 1) {
            ++E.StackErrors;
        } else {
            stack.Entries.pop_back();
        }
    } else if (n == "glLoadIdentity") {
        stack.Entries.back() = Identity();
    } else if (n == "glLoadMatrixf") {
        stack.Entries.back() = FromArgs(a);
    } else if (n == "glMultMatrixf") {
        MultiplyCurrent(FromArgs(a));
    } else if (n == "glTranslatef") {
        Matrix m = Identity();
        m[12] = a[0];
        m[13] = a[1];
        m[14] = a[2];
        MultiplyCurrent(m);
    } else if (n == "glScalef") {
        Matrix m = Identity();
        m[0] = a[0];
        m[5] = a[1];
        m[10] = a[2];
        MultiplyCurrent(m);
    } else if (n == "glRotatef") {
        MultiplyCurrent(Rotation(a[0], a[1], a[2], a[3]));
    } else if (n == "glFrustum" || n == "glOrtho") {
        MultiplyCurrent(Frustum(a, n == "glOrtho"));
    } else if (n == "glMatrixMode") {
        E.Mode = static_cast<GLenum>(a[0]);
    } else if (n == "glEnable") {
        E.EnabledCaps.insert(static_cast<GLenum>(a[0]));
    } else if (n == "glDisable") {
        E.EnabledCaps.erase(static_cast<GLenum>(a[0]));
    } else if (n == "glDepthMask") {
        E.DepthWrites = a[0] != 0.0;
    } else if (n == "glNormal3f") {
        E.Normal = {a[0], a[1], a[2]};
    } else if (n == "glCallList") {
        Replay(static_cast<GLuint>(a[0]));
    }
}

// Captures the state before the command takes effect: the record of a glTranslatef holds the
// matrix without that translation, and a glNormal3f record holds the previous normal. Needs a
// bottom matrix on the modelview stack, so Install or Reset must have run.
Call Snapshot(const char* name, std::vector<double> args) {
    Call c;
    c.Name = name;
    c.Args = std::move(args);
    c.Modelview = E.Modelview.Entries.back();
    c.Depth = static_cast<int>(E.Modelview.Entries.size());
    c.ProjectionDepth = static_cast<int>(E.Projection.Entries.size());
    c.Normal = E.Normal;
    return c;
}

// A command that display lists compile: stored while a list is compiled, else executed.
void Issue(Call c) {
    if (E.Compiling != 0) {
        // The record is stored and logged with its list id, so a test can tell compiled commands
        // from executed ones by List.
        c.List = E.Compiling;
        E.Lists[E.Compiling].push_back(c);
        E.Log.push_back(c);
        // With plain GL_COMPILE the state stays as it was, so a translation inside the list does
        // not show in the matrices of later records until the list is called.
        if (E.CompileMode == GL_COMPILE_AND_EXECUTE) {
            Apply(c);
        }
        return;
    }
    E.Log.push_back(c);
    Apply(c);
}

void Issue(const char* name, std::vector<double> args) {
    Issue(Snapshot(name, std::move(args)));
}

// A command that is executed even while a list is compiled (queries, list management).
void Immediate(const char* name, std::vector<double> args) {
    E.Log.push_back(Snapshot(name, std::move(args)));
}

// Runs a list's stored commands against the state at the time of the call. It logs and applies
// them directly instead of going through Issue, so a list executed while another is compiled adds
// nothing to the one being compiled.
void Replay(GLuint list) {
    const auto found = E.Lists.find(list);
    // An unknown id does nothing, as in OpenGL. The depth limit also ends a list that calls
    // itself: levels 0 to 63 run, and the next call returns here.
    if (found == E.Lists.end() || E.ReplayDepth >= MaxListNesting) {
        return;
    }
    ++E.ReplayDepth;
    const std::vector<Call> calls = found->second; // a replayed call may delete the list
    for (const Call& stored : calls) {
        // A fresh snapshot is needed because the stored one holds the matrix and normal from
        // compile time, while tests ask where the geometry really ends up.
        Call c = Snapshot(stored.Name.c_str(), stored.Args);
        c.Replayed = list;
        // The orientation is the one the quadric had when the list was compiled. It is copied from
        // the record, not read through the pointer, because the quadric may have been changed or
        // deleted since.
        c.Orientation = stored.Orientation;
        c.Quadric = stored.Quadric;
        E.Log.push_back(c);
        Apply(c);
    }
    --E.ReplayDepth;
}

// Copies the values at the time of the call, so the caller may reuse its array afterwards.
std::vector<double> Values(const GLfloat* v, std::size_t count) {
    return std::vector<double>(v, v + count);
}

// How many values a light or material vector parameter carries.
std::size_t ParamCount(GLenum pname) {
    switch (pname) {
    case GL_SHININESS:
    case GL_SPOT_EXPONENT:
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
    case GL_LIGHT_MODEL_LOCAL_VIEWER:
    case GL_LIGHT_MODEL_TWO_SIDE:
    case GL_LIGHT_MODEL_COLOR_CONTROL:
        return 1;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 4;
    }
}

// The source for the three glGet recorders. It writes 16 values for the two matrices and one for
// the rest, and GetCount must agree with it for each name added.
void GetDoubles(GLenum pname, double* out) {
    switch (pname) {
    case GL_MODELVIEW_MATRIX:
        std::copy(E.Modelview.Entries.back().begin(), E.Modelview.Entries.back().end(), out);
        break;
    case GL_PROJECTION_MATRIX:
        std::copy(E.Projection.Entries.back().begin(), E.Projection.Entries.back().end(), out);
        break;
    case GL_MODELVIEW_STACK_DEPTH:
        out[0] = static_cast<double>(E.Modelview.Entries.size());
        break;
    case GL_PROJECTION_STACK_DEPTH:
        out[0] = static_cast<double>(E.Projection.Entries.size());
        break;
    case GL_MATRIX_MODE:
        out[0] = E.Mode;
        break;
    default:
        // Other names are taken as capabilities: 1 if enabled, else 0.
        out[0] = E.EnabledCaps.count(pname) ? 1.0 : 0.0;
        break;
    }
}

std::size_t GetCount(GLenum pname) {
    return pname == GL_MODELVIEW_MATRIX || pname == GL_PROJECTION_MATRIX ? 16 : 1;
}

// ---- The recorders ----------------------------------------------------------

void GLAPIENTRY RecBegin(GLenum mode) {
    // Enums and integers travel as doubles, which hold any 32-bit value exactly, so Apply can cast
    // them back without loss.
    Issue("glBegin", {double(mode)});
}
void GLAPIENTRY RecEnd() {
    Issue("glEnd", {});
}
void GLAPIENTRY RecVertex2f(GLfloat x, GLfloat y) {
    Issue("glVertex2f", {x, y});
}
void GLAPIENTRY RecVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Issue("glVertex3f", {x, y, z});
}
void GLAPIENTRY RecVertex2i(GLint x, GLint y) {
    Issue("glVertex2i", {double(x), double(y)});
}
void GLAPIENTRY RecNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    Issue("glNormal3f", {x, y, z});
}
void GLAPIENTRY RecColor3f(GLfloat r, GLfloat g, GLfloat b) {
    Issue("glColor3f", {r, g, b});
}
void GLAPIENTRY RecColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    Issue("glColor4f", {r, g, b, a});
}
void GLAPIENTRY RecColor3fv(const GLfloat* v) {
    // Logged under its own name, so a search for glColor3f does not find these calls.
    Issue("glColor3fv", Values(v, 3));
}
void GLAPIENTRY RecColor4fv(const GLfloat* v) {
    Issue("glColor4fv", Values(v, 4));
}

void GLAPIENTRY RecPushMatrix() {
    Issue("glPushMatrix", {});
}
void GLAPIENTRY RecPopMatrix() {
    Issue("glPopMatrix", {});
}
void GLAPIENTRY RecLoadIdentity() {
    Issue("glLoadIdentity", {});
}
void GLAPIENTRY RecMatrixMode(GLenum mode) {
    Issue("glMatrixMode", {double(mode)});
}
void GLAPIENTRY RecTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    Issue("glTranslatef", {x, y, z});
}
void GLAPIENTRY RecScalef(GLfloat x, GLfloat y, GLfloat z) {
    Issue("glScalef", {x, y, z});
}
void GLAPIENTRY RecRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Issue("glRotatef", {angle, x, y, z});
}
void GLAPIENTRY RecMultMatrixf(const GLfloat* m) {
    Issue("glMultMatrixf", Values(m, 16));
}
void GLAPIENTRY RecLoadMatrixf(const GLfloat* m) {
    Issue("glLoadMatrixf", Values(m, 16));
}
void GLAPIENTRY RecFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    Issue("glFrustum", {l, r, b, t, n, f});
}
void GLAPIENTRY RecOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    Issue("glOrtho", {l, r, b, t, n, f});
}
void GLAPIENTRY RecViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Issue("glViewport", {double(x), double(y), double(w), double(h)});
}

void GLAPIENTRY RecEnable(GLenum cap) {
    Issue("glEnable", {double(cap)});
}
void GLAPIENTRY RecDisable(GLenum cap) {
    Issue("glDisable", {double(cap)});
}
GLboolean GLAPIENTRY RecIsEnabled(GLenum cap) {
    // Queries are logged too, but never stored in a list; OpenGL executes them at once even during
    // compilation.
    Immediate("glIsEnabled", {double(cap)});
    return E.EnabledCaps.count(cap) ? GL_TRUE : GL_FALSE;
}
void GLAPIENTRY RecDepthMask(GLboolean flag) {
    Issue("glDepthMask", {double(flag)});
}
void GLAPIENTRY RecBlendFunc(GLenum s, GLenum d) {
    Issue("glBlendFunc", {double(s), double(d)});
}
void GLAPIENTRY RecHint(GLenum t, GLenum m) {
    Issue("glHint", {double(t), double(m)});
}
void GLAPIENTRY RecLineWidth(GLfloat w) {
    Issue("glLineWidth", {w});
}
void GLAPIENTRY RecPolygonMode(GLenum face, GLenum mode) {
    Issue("glPolygonMode", {double(face), double(mode)});
}
void GLAPIENTRY RecShadeModel(GLenum mode) {
    Issue("glShadeModel", {double(mode)});
}
void GLAPIENTRY RecCullFace(GLenum mode) {
    Issue("glCullFace", {double(mode)});
}
void GLAPIENTRY RecFrontFace(GLenum mode) {
    Issue("glFrontFace", {double(mode)});
}
void GLAPIENTRY RecClear(GLbitfield mask) {
    Issue("glClear", {double(mask)});
}
void GLAPIENTRY RecClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    Issue("glClearColor", {r, g, b, a});
}

void GLAPIENTRY RecMaterialfv(GLenum face, GLenum pname, const GLfloat* v) {
    std::vector<double> args{double(face), double(pname)};
    // The values follow face and pname, so a shininess record has three arguments and a diffuse
    // one has six.
    for (double value : Values(v, ParamCount(pname))) {
        args.push_back(value);
    }
    Issue("glMaterialfv", args);
}
void GLAPIENTRY RecMaterialf(GLenum face, GLenum pname, GLfloat v) {
    Issue("glMaterialf", {double(face), double(pname), v});
}
void GLAPIENTRY RecLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    std::vector<double> args{double(light), double(pname)};
    for (double value : Values(v, ParamCount(pname))) {
        args.push_back(value);
    }
    Issue("glLightfv", args);
}
void GLAPIENTRY RecLightModelfv(GLenum pname, const GLfloat* v) {
    std::vector<double> args{double(pname)};
    // There is no face or light argument here, so the values start at index 1.
    for (double value : Values(v, ParamCount(pname))) {
        args.push_back(value);
    }
    Issue("glLightModelfv", args);
}
void GLAPIENTRY RecLightModeli(GLenum pname, GLint v) {
    Issue("glLightModeli", {double(pname), double(v)});
}

void GLAPIENTRY RecTexGeni(GLenum coord, GLenum pname, GLint v) {
    Issue("glTexGeni", {double(coord), double(pname), double(v)});
}
void GLAPIENTRY RecTexParameteri(GLenum target, GLenum pname, GLint v) {
    Issue("glTexParameteri", {double(target), double(pname), double(v)});
}
void GLAPIENTRY RecTexEnvi(GLenum target, GLenum pname, GLint v) {
    Issue("glTexEnvi", {double(target), double(pname), double(v)});
}
void GLAPIENTRY RecBindTexture(GLenum target, GLuint tex) {
    Issue("glBindTexture", {double(target), double(tex)});
}
void GLAPIENTRY RecGenTextures(GLsizei n, GLuint* out) {
    Immediate("glGenTextures", {double(n)});
    for (GLsizei i = 0; i < n; ++i) {
        // Names count up from 1 and are not reused before a Reset, which makes them predictable in
        // tests; 0 is OpenGL's default texture.
        out[i] = E.NextTexture++;
    }
}
void GLAPIENTRY RecPixelStorei(GLenum pname, GLint v) {
    Immediate("glPixelStorei", {double(pname), double(v)});
}

void GLAPIENTRY RecWindowPos2iARB(GLint x, GLint y) {
    // Kept apart from glWindowPos2i in the log, so a test can see which of the two entry points
    // the program chose.
    Issue("glWindowPos2iARB", {double(x), double(y)});
}
void GLAPIENTRY RecWindowPos2i(GLint x, GLint y) {
    Issue("glWindowPos2i", {double(x), double(y)});
}
void GLAPIENTRY RecRasterPos2i(GLint x, GLint y) {
    Issue("glRasterPos2i", {double(x), double(y)});
}

GLuint GLAPIENTRY RecGenLists(GLsizei range) {
    Immediate("glGenLists", {double(range)});
    if (range <= 0) {
        // 0 is OpenGL's answer when no list could be made, which is why ids start at 1.
        return 0;
    }
    const GLuint first = E.NextList;
    for (GLsizei i = 0; i < range; ++i) {
        // The bare subscript creates an empty list, so glIsList is true for the id before anything
        // is compiled into it. After a Reset, a range of 3 returns 1 and the next call returns 4.
        E.Lists[E.NextList++];
    }
    return first;
}
void GLAPIENTRY RecDeleteLists(GLuint list, GLsizei range) {
    Immediate("glDeleteLists", {double(list), double(range)});
    for (GLsizei i = 0; i < range; ++i) {
        // Erasing an id that does not exist does nothing, so a range may contain gaps.
        E.Lists.erase(list + static_cast<GLuint>(i));
    }
}
GLboolean GLAPIENTRY RecIsList(GLuint list) {
    Immediate("glIsList", {double(list)});
    return E.Lists.count(list) ? GL_TRUE : GL_FALSE;
}
void GLAPIENTRY RecNewList(GLuint list, GLenum mode) {
    // Logged before the check, so a rejected call still shows in the log.
    Immediate("glNewList", {double(list), double(mode)});
    if (list == 0 || E.Compiling != 0) {
        return; // OpenGL rejects both
    }
    // Compiling into an existing id replaces its old content.
    E.Lists[list].clear();
    E.Compiling = list;
    E.CompileMode = mode;
}
void GLAPIENTRY RecEndList() {
    Immediate("glEndList", {});
    E.Compiling = 0;
}
void GLAPIENTRY RecCallList(GLuint list) {
    // Inside a list this stores the call, not the content of the called list, so the content is
    // looked up when the outer list runs.
    Issue("glCallList", {double(list)});
}

void GLAPIENTRY RecGetIntegerv(GLenum pname, GLint* out) {
    Immediate("glGetIntegerv", {double(pname)});
    double values[16];
    GetDoubles(pname, values);
    for (std::size_t i = 0; i < GetCount(pname); ++i) {
        out[i] = static_cast<GLint>(values[i]);
    }
}
void GLAPIENTRY RecGetFloatv(GLenum pname, GLfloat* out) {
    Immediate("glGetFloatv", {double(pname)});
    double values[16];
    GetDoubles(pname, values);
    for (std::size_t i = 0; i < GetCount(pname); ++i) {
        out[i] = static_cast<GLfloat>(values[i]);
    }
}
void GLAPIENTRY RecGetDoublev(GLenum pname, GLdouble* out) {
    Immediate("glGetDoublev", {double(pname)});
    // Writes straight into the caller's array, which needs room for 16 values when a matrix is
    // asked for.
    GetDoubles(pname, out);
}
GLenum GLAPIENTRY RecGetError() {
    // Not logged, so a program that polls for errors does not fill the log.
    return GL_NO_ERROR;
}
void GLAPIENTRY RecFlush() {
    Immediate("glFlush", {});
}
void GLAPIENTRY RecFinish() {
    Immediate("glFinish", {});
}

// A GLU call: issues its own record, compiled like the GL commands it stands for.
void Quadric(const char* name, GLUquadric* q, std::vector<double> args, bool compiled) {
    Call c = Snapshot(name, std::move(args));
    c.Quadric = q;
    // The orientation is fixed in the record here, so later changes to the quadric do not alter
    // what was logged.
    c.Orientation = q != nullptr ? q->Orientation : 0;
    if (compiled) {
        Issue(c);
    } else {
        E.Log.push_back(c);
    }
}

} // namespace

// ---- Public functions -------------------------------------------------------

void Install() {
    // Entry points without a recorder keep whatever they held before.
    GlBindEntryPointTable& t = GlBindEntryPoints;
    t.glbind_glBegin = RecBegin;
    t.glbind_glEnd = RecEnd;
    t.glbind_glVertex2f = RecVertex2f;
    t.glbind_glVertex3f = RecVertex3f;
    t.glbind_glVertex2i = RecVertex2i;
    t.glbind_glNormal3f = RecNormal3f;
    t.glbind_glColor3f = RecColor3f;
    t.glbind_glColor4f = RecColor4f;
    t.glbind_glColor3fv = RecColor3fv;
    t.glbind_glColor4fv = RecColor4fv;
    t.glbind_glPushMatrix = RecPushMatrix;
    t.glbind_glPopMatrix = RecPopMatrix;
    t.glbind_glLoadIdentity = RecLoadIdentity;
    t.glbind_glMatrixMode = RecMatrixMode;
    t.glbind_glTranslatef = RecTranslatef;
    t.glbind_glScalef = RecScalef;
    t.glbind_glRotatef = RecRotatef;
    t.glbind_glMultMatrixf = RecMultMatrixf;
    t.glbind_glLoadMatrixf = RecLoadMatrixf;
    t.glbind_glFrustum = RecFrustum;
    t.glbind_glOrtho = RecOrtho;
    t.glbind_glViewport = RecViewport;
    t.glbind_glEnable = RecEnable;
    t.glbind_glDisable = RecDisable;
    t.glbind_glIsEnabled = RecIsEnabled;
    t.glbind_glDepthMask = RecDepthMask;
    t.glbind_glBlendFunc = RecBlendFunc;
    t.glbind_glHint = RecHint;
    t.glbind_glLineWidth = RecLineWidth;
    t.glbind_glPolygonMode = RecPolygonMode;
    t.glbind_glShadeModel = RecShadeModel;
    t.glbind_glCullFace = RecCullFace;
    t.glbind_glFrontFace = RecFrontFace;
    t.glbind_glClear = RecClear;
    t.glbind_glClearColor = RecClearColor;
    t.glbind_glMaterialfv = RecMaterialfv;
    t.glbind_glMaterialf = RecMaterialf;
    t.glbind_glLightfv = RecLightfv;
    t.glbind_glLightModelfv = RecLightModelfv;
    t.glbind_glLightModeli = RecLightModeli;
    t.glbind_glTexGeni = RecTexGeni;
    t.glbind_glTexParameteri = RecTexParameteri;
    t.glbind_glTexEnvi = RecTexEnvi;
    t.glbind_glBindTexture = RecBindTexture;
    t.glbind_glGenTextures = RecGenTextures;
    t.glbind_glPixelStorei = RecPixelStorei;
    t.glbind_glWindowPos2iARB = RecWindowPos2iARB;
    t.glbind_glWindowPos2i = RecWindowPos2i;
    t.glbind_glRasterPos2i = RecRasterPos2i;
    t.glbind_glGenLists = RecGenLists;
    t.glbind_glDeleteLists = RecDeleteLists;
    t.glbind_glIsList = RecIsList;
    t.glbind_glNewList = RecNewList;
    t.glbind_glEndList = RecEndList;
    t.glbind_glCallList = RecCallList;
    t.glbind_glGetIntegerv = RecGetIntegerv;
    t.glbind_glGetFloatv = RecGetFloatv;
    t.glbind_glGetDoublev = RecGetDoublev;
    t.glbind_glGetError = RecGetError;
    t.glbind_glFlush = RecFlush;
    t.glbind_glFinish = RecFinish;
    // The recorders read the top of the matrix stacks, so the bottom matrices must be in place
    // before the first command.
    Reset();
}

// Drops the log, lists and stack errors and starts list and texture ids at 1 again. The entry
// points stay installed.
void Reset() {
    E = Emulation{};
    E.Modelview.Entries = {Identity()};
    E.Projection.Entries = {Identity()};
    E.Texture.Entries = {Identity()};
}

// Refers to the live log: later commands append to it and may move its elements, and Reset empties
// it. Named returns copies that stay valid.
const std::vector<Call>& Log() {
    return E.Log;
}

std::vector<Call> Named(const std::string& name) {
    std::vector<Call> out;
    for (const Call& c : E.Log) {
        if (c.Name == name) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Call& c : E.Log) {
        out.push_back(c.Name);
    }
    return out;
}

// The result follows the order of the calls, not that of the filter, and keeps repeats.
std::vector<std::string> Names(const std::vector<std::string>& only) {
    std::vector<std::string> out;
    for (const Call& c : E.Log) {
        if (std::find(only.begin(), only.end(), c.Name) != only.end()) {
            out.push_back(c.Name);
        }
    }
    return out;
}

// Computes x, y and z with an implied w of 1 and does not divide, so it fits modelview matrices,
// not perspective projections.
Point Transform(const Matrix& m, double x, double y, double z) {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// Takes a vertex record with two or three coordinates; a missing z counts as 0, as glVertex2f
// defines it. For geometry in a list, pass the replayed record, whose matrix is the one in force
// when the list ran.
Point EyePosition(const Call& vertex) {
    const double z = vertex.Args.size() > 2 ? vertex.Args[2] : 0.0;
    return Transform(vertex.Modelview, vertex.Args[0], vertex.Args[1], z);
}

const Matrix& CurrentModelview() {
    return E.Modelview.Entries.back();
}
int ModelviewDepth() {
    return static_cast<int>(E.Modelview.Entries.size());
}
int ProjectionDepth() {
    return static_cast<int>(E.Projection.Entries.size());
}
GLenum MatrixMode() {
    return E.Mode;
}
bool Enabled(GLenum cap) {
    return E.EnabledCaps.count(cap) != 0;
}
bool DepthMask() {
    return E.DepthWrites;
}
GLuint CompilingList() {
    return E.Compiling;
}
int StackErrors() {
    return E.StackErrors;
}
int LiveQuadrics() {
    return static_cast<int>(Quadrics.size());
}
// Reads the quadric itself, so q must not have been deleted; the orientation in a Call record
// remains readable after that.
GLenum QuadricOrientation(const GLUquadric* q) {
    return q->Orientation;
}

} // namespace glrec

// ---- The GLU quadric functions, recorded ------------------------------------

extern "C" {

GLUquadric* GLAPIENTRY gluNewQuadric(void) {
    glrec::Quadrics.push_back(std::make_unique<GLUquadric>());
    GLUquadric* q = glrec::Quadrics.back().get();
    glrec::Quadric("gluNewQuadric", q, {}, false);
    return q;
}

void GLAPIENTRY gluDeleteQuadric(GLUquadric* q) {
    // Must come before the erase, because building the record reads the orientation from the
    // quadric.
    glrec::Quadric("gluDeleteQuadric", q, {}, false);
    auto& all = glrec::Quadrics;
    all.erase(std::remove_if(all.begin(), all.end(), [q](const auto& p) { return p.get() == q; }),
              all.end());
}

void GLAPIENTRY gluQuadricNormals(GLUquadric* q, GLenum normals) {
    q->Normals = normals;
    glrec::Quadric("gluQuadricNormals", q, {double(normals)}, false);
}

void GLAPIENTRY gluQuadricOrientation(GLUquadric* q, GLenum orientation) {
    // Set before recording, so this record already carries the new orientation.
    q->Orientation = orientation;
    glrec::Quadric("gluQuadricOrientation", q, {double(orientation)}, false);
}

void GLAPIENTRY gluQuadricDrawStyle(GLUquadric* q, GLenum style) {
    q->DrawStyle = style;
    glrec::Quadric("gluQuadricDrawStyle", q, {double(style)}, false);
}

void GLAPIENTRY gluQuadricTexture(GLUquadric* q, GLboolean texture) {
    q->Texture = texture;
    glrec::Quadric("gluQuadricTexture", q, {double(texture)}, false);
}

void GLAPIENTRY gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble height,
                            GLint slices, GLint stacks) {
    glrec::Quadric("gluCylinder", q, {base, top, height, double(slices), double(stacks)}, true);
}

void GLAPIENTRY gluDisk(GLUquadric* q, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
    glrec::Quadric("gluDisk", q, {inner, outer, double(slices), double(loops)}, true);
}

void GLAPIENTRY gluSphere(GLUquadric* q, GLdouble radius, GLint slices, GLint stacks) {
    glrec::Quadric("gluSphere", q, {radius, double(slices), double(stacks)}, true);
}

} // extern "C"
