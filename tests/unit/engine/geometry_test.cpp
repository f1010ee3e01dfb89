// SPDX-License-Identifier: MIT
// Tests of the engine's part geometry, read back from the recorded GL and GLU calls: the
// rounded link's outline and winding, the holed square's ring, the crankshaft's segments and
// pin angles, the piston's quadric sequence and the block's pieces and end walls, plus the
// assertion reports of the drawing functions.
#include "support/gl_recorder.h" // glrec: recorded calls, emulated matrices; includes glbind first

#include "demos/engine/engine_table.h" // EngineTable, PistonShaftPosition
#include "demos/engine/geometry.h"     // the functions under test
#include "demos/engine/state.h"        // App.Q

#include <gtest/gtest.h> // TEST, EXPECT_*, death tests

#include <algorithm> // std::max
#include <cmath>     // std::cos, std::sin, std::fabs, std::hypot
#include <iterator>  // std::size
#include <string>    // segment kinds
#include <vector>    // call lists

namespace {

using glrec::Call;
using glrec::Matrix;
using glrec::Point;

// Angles from here on are in degrees in the cases and turned into radians with this for the std
// functions.
constexpr double Pi = 3.141592653589793;
// The outline cases give their coordinates to five decimals, so a correct point may differ by up
// to half a unit of the fifth decimal, plus float rounding: 0.3 * sin(10 degrees) is 0.0520945 and
// stands there as 0.05209.
constexpr double Tol = 1e-5;

// ---- Helpers ----------------------------------------------------------------

Point Sub(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A direction turned by a matrix (no translation).
Point Turn(const Matrix& m, const Point& d) {
    // Subtracting the image of the origin cancels the translation and leaves what the matrix does
    // to a pure direction. Transforming d alone would mix in the position of the part.
    const Point origin = glrec::Transform(m, 0, 0, 0);
    return Sub(glrec::Transform(m, d[0], d[1], d[2]), origin);
}

// Newell's normal of a polygon: points to the side from which it winds counter-clockwise.
Point Newell(const std::vector<Point>& p) {
    // Sums one term per edge, the modulus joining the last corner to the first. The length is
    // twice the area, so callers use just the sign. The square (0,0), (1,0), (1,1), (0,1) at z = 0
    // gives n[2] = 0 + 0 + 2 + 0 = 2, which is towards +z.
    Point n{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

// The vertex as passed to GL, before the modelview matrix is applied; a call with two coordinates
// gets z = 0. Code that needs the placed position goes through glrec::Transform or
// glrec::EyePosition instead.
Point Local(const Call& vertex) {
    return {vertex.Args[0], vertex.Args[1], vertex.Args.size() > 2 ? vertex.Args[2] : 0.0};
}

// The vertices of each glBegin/glEnd batch, in order.
struct Batch {
    // Each vertex is kept as a whole Call, so the normal and matrix in force when it was issued
    // can be checked along with its coordinates.
    GLenum Mode;
    std::vector<Call> Vertices;
};

// Rebuilds the batches from the flat log. The open flag drops any vertex outside a begin/end pair,
// and calls between vertices, such as normals, are skipped because each recorded vertex carries
// its normal itself.
std::vector<Batch> Batches() {
    std::vector<Batch> out;
    bool open = false;
    for (const Call& c : glrec::Log()) {
        if (c.Name == "glBegin") {
            out.push_back({static_cast<GLenum>(c.Args[0]), {}});
            open = true;
        } else if (c.Name == "glEnd") {
            open = false;
        } else if (open && c.Name == "glVertex3f") {
            out.back().Vertices.push_back(c);
        }
    }
    return out;
}

// Gives each test a recorder and a quadric in App.Q, which the quadric-drawing functions assert
// on.
class Geometry : public ::testing::Test {
  protected:
    void SetUp() override {
        glrec::Install();
        App.Q = gluNewQuadric();
        // Comes after the quadric is made, so that a test's log starts empty and holds just the
        // calls of the function under test.
        glrec::Reset();
    }
    void TearDown() override {
        gluDeleteQuadric(App.Q);
        // Cleared so that no later test can reach the deleted quadric through the global.
        App.Q = nullptr;
    }
    // Every push matched, and the quadric left facing outwards.
    void ExpectBalanced() {
        // Depth 1 is the stack's base entry, so a missing pop shows here as a larger depth.
        EXPECT_EQ(glrec::ModelviewDepth(), 1);
        EXPECT_EQ(glrec::StackErrors(), 0);
        EXPECT_EQ(glrec::QuadricOrientation(App.Q), static_cast<GLenum>(GLU_OUTSIDE));
    }
};

// ---- DrawRoundedLink --------------------------------------------------------

struct OutlineCase {
    // Used in failure messages alone; two parts share the table.
    const char* What;
    float Length, Thickness, Near, Far;
    // Index of the point on the front outline, one point per 10 degrees from +x. Points 0 to 18
    // lie on the far circle around (0, Length), points 19 to 35 on the near circle around the
    // origin. For the web, point 9 is at 0.5 + 1.2 * 0.25 = 0.8 in y, and point 19 at 190 degrees
    // on radius 1.2 * 0.3 = 0.36, giving (-0.35453, -0.06251).
    int K;
    double X, Y;
};

// The web and the rod of the table's rows; the drawn radii are 1.2 times the given ones.
const OutlineCase OutlineCases[] = {
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 0, 0.3, 0.5},
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 9, 0.0, 0.8},
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 18, -0.3, 0.5},
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 19, -0.35453, -0.06251},
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 27, 0.0, -0.36},
    {"web", 0.5f, 0.2f, 0.3f, 0.25f, 35, 0.35453, -0.06251},
    {"rod", 1.5f, 0.1f, 0.25f, 0.1f, 0, 0.12, 1.5},
    {"rod", 1.5f, 0.1f, 0.25f, 0.1f, 9, 0.0, 1.62},
    {"rod", 1.5f, 0.1f, 0.25f, 0.1f, 18, -0.12, 1.5},
    {"rod", 1.5f, 0.1f, 0.25f, 0.1f, 19, -0.29544, -0.05209},
    {"rod", 1.5f, 0.1f, 0.25f, 0.1f, 27, 0.0, -0.3},
};

TEST_F(Geometry, LinkOutlinePointsOfWebAndRod) {
    for (const OutlineCase& c : OutlineCases) {
        // Without a fresh log, batch 0 would still be the first case's front face.
        glrec::Reset();
        DrawRoundedLink(c.Length, c.Thickness, c.Near, c.Far);
        const std::vector<Batch> b = Batches();
        ASSERT_EQ(b.size(), 3u);
        // Fatal, unlike the coordinate checks, because K indexes this vector and runs up to 35.
        ASSERT_EQ(b[0].Vertices.size(), 36u);
        const Point p = Local(b[0].Vertices[c.K]);
        EXPECT_NEAR(p[0], c.X, Tol) << c.What << " P_" << c.K;
        EXPECT_NEAR(p[1], c.Y, Tol) << c.What << " P_" << c.K;
        // The link is centred on z = 0, so its front face lies half the thickness up: 0.1 for the
        // web, 0.05 for the rod.
        EXPECT_FLOAT_EQ(static_cast<float>(p[2]), c.Thickness / 2) << c.What << " P_" << c.K;
    }
}

TEST_F(Geometry, LinkFacesAndBandOrderNormalsAndWinding) {
    DrawRoundedLink(0.5f, 0.2f, 0.3f, 0.25f);
    const std::vector<Batch> b = Batches();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].Mode, static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(b[1].Mode, static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(b[2].Mode, static_cast<GLenum>(GL_QUAD_STRIP));
    ASSERT_EQ(b[1].Vertices.size(), 36u);
    // 37 pairs: one for each of the 36 outline points, and the first again to close the band.
    ASSERT_EQ(b[2].Vertices.size(), 74u);

    std::vector<Point> front, back;
    for (int k = 0; k < 36; ++k) {
        front.push_back(Local(b[0].Vertices[k]));
        back.push_back(Local(b[1].Vertices[k]));
        EXPECT_EQ(b[0].Vertices[k].Normal, (Point{0, 0, 1})) << k;
        EXPECT_EQ(b[1].Vertices[k].Normal, (Point{0, 0, -1})) << k;
    }
    // The back face runs through the same outline in reverse, on the other side.
    for (int k = 0; k < 36; ++k) {
        // Compared exactly: both faces must use the very same x and y, or their edges would not
        // meet the band. Back vertex 35 pairs with front vertex 0, back vertex 0 with front vertex
        // 35.
        EXPECT_EQ(back[35 - k][0], front[k][0]) << k;
        EXPECT_EQ(back[35 - k][1], front[k][1]) << k;
        EXPECT_FLOAT_EQ(static_cast<float>(back[k][2]), -0.1f) << k;
    }
    EXPECT_GT(Newell(front)[2], 0.0) << "front face must wind counter-clockwise seen from +z";
    EXPECT_LT(Newell(back)[2], 0.0) << "back face must wind counter-clockwise seen from -z";

    // Band: step j has the radial normal of point j mod 36, then front and back vertices.
    for (int j = 0; j <= 36; ++j) {
        // Each step contributes two vertices, front at the even index and back at the odd one.
        // Step 36 wraps to point 0 by the modulus, both for the position and for the normal.
        const Call& f = b[2].Vertices[2 * j];
        const Call& k = b[2].Vertices[2 * j + 1];
        const Point& p = front[j % 36];
        const double phi = 10.0 * (j % 36) * Pi / 180.0;
        EXPECT_NEAR(f.Normal[0], std::cos(phi), 1e-7) << j;
        EXPECT_NEAR(f.Normal[1], std::sin(phi), 1e-7) << j;
        EXPECT_EQ(f.Normal[2], 0.0) << j;
        // One normal for both ends of the step keeps the shading constant across the thickness.
        EXPECT_EQ(k.Normal, f.Normal) << j;
        // Exact again, so that no gap can open between the face and the band.
        EXPECT_EQ(Local(f), p) << j;
        EXPECT_EQ((Point{Local(k)[0], Local(k)[1]}), (Point{p[0], p[1]})) << j;
        EXPECT_FLOAT_EQ(static_cast<float>(Local(k)[2]), -0.1f) << j;
    }
    // Each band quad winds counter-clockwise seen from outside: along its outward normal.
    for (int j = 0; j < 36; ++j) {
        // A strip's vertices zigzag between its two edges, so walking around quad j takes them in
        // the order 0, 1, 3, 2; in the order 0, 1, 2, 3 the outline would cross itself and
        // Newell's sum would say nothing about the winding. The normal compared is that of the
        // quad's first step, and a positive dot product is enough, since the flat quad's own
        // normal differs from it a little.
        const auto v = [&](int i) { return Local(b[2].Vertices[2 * j + i]); };
        const Point outward = b[2].Vertices[2 * j].Normal;
        EXPECT_GT(Dot(Newell({v(0), v(1), v(3), v(2)}), outward), 0.0) << "band quad " << j;
    }
}

// ---- DrawHoledSquare --------------------------------------------------------

TEST_F(Geometry, HoledSquareRingCornersAndWinding) {
    // Half the square's side, then the hole's radius.
    DrawHoledSquare(0.6f, 0.505f);
    const std::vector<Batch> b = Batches();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Mode, static_cast<GLenum>(GL_QUAD_STRIP));
    // 73 pairs, from 0 to 360 degrees in steps of 5, the last repeating the first position.
    ASSERT_EQ(b[0].Vertices.size(), 146u);
    // The ring is flat, so one normal set for the whole strip serves all its vertices.
    EXPECT_EQ(glrec::Named("glNormal3f").size(), 1u);

    const auto v = [&](int i) { return Local(b[0].Vertices[i]); };
    // Fixes the order within a pair: the hole's edge at the even index, the square's edge at the
    // odd one. The checks below rely on it.
    EXPECT_EQ(v(0), (Point{0.505f, 0, 0}));
    EXPECT_EQ(v(1), (Point{0.6f, 0, 0}));
    // The pair at 90 degrees: pair 18, counting from 0, of 5-degree steps.
    EXPECT_NEAR(v(36)[0], 0.0, 1e-7);
    EXPECT_EQ(v(36)[1], 0.505f);
    EXPECT_EQ(v(37)[0], 0.0);
    EXPECT_EQ(v(37)[1], 0.6f);
    // Corners exactly, at 45, 135, 225 and 315 degrees.
    const struct {
        int Step;
        double X, Y;
    } corners[] = {{9, 0.6f, 0.6f}, {27, -0.6f, 0.6f}, {45, -0.6f, -0.6f}, {63, 0.6f, -0.6f}};
    // 45 degrees is nine 5-degree steps, so a pair falls on each corner; were a corner missed, the
    // strip would cut it off. The comparison is exact: step 9 is vertex 19 and must be (0.6f,
    // 0.6f) itself.
    for (const auto& c : corners) {
        EXPECT_EQ(v(2 * c.Step + 1), (Point{c.X, c.Y, 0})) << "corner at step " << c.Step;
    }
    // The last pair closes the ring.
    EXPECT_NEAR(v(144)[0], v(0)[0], 1e-7);
    EXPECT_NEAR(v(144)[1], v(0)[1], 1e-7);
    EXPECT_NEAR(v(145)[0], v(1)[0], 1e-7);
    EXPECT_NEAR(v(145)[1], v(1)[1], 1e-7);

    for (int s = 0; s < 73; ++s) {
        const Point in = v(2 * s), out = v(2 * s + 1);
        EXPECT_EQ(in[2], 0.0);
        EXPECT_EQ(out[2], 0.0);
        // Outer vertex on the square's boundary, on the same ray as the inner one.
        EXPECT_NEAR(std::max(std::fabs(out[0]), std::fabs(out[1])), 0.6, 1e-6) << s;
        EXPECT_NEAR(std::hypot(in[0], in[1]), 0.505, 1e-6) << s;
        // The cross product vanishes for points on the same ray but also for opposite ones; the
        // dot product on the next line rules out the opposite side.
        EXPECT_NEAR(in[0] * out[1] - in[1] * out[0], 0.0, 1e-6) << s;
        EXPECT_GT(Dot(in, out), 0.0) << s;
    }
    for (int s = 0; s < 72; ++s) {
        // Walks inner, outer, next outer, next inner, the strip's order 0, 1, 3, 2 again, which is
        // counter-clockwise seen from +z.
        EXPECT_GT(Newell({v(2 * s), v(2 * s + 1), v(2 * s + 3), v(2 * s + 2)})[2], 0.0)
            << "quad from step " << s << " must face +z";
    }
}

// ---- DrawShaft --------------------------------------------------------------

// One pushed segment of the shaft: J journal, W web, P pin.
struct Segment {
    // Stays '?' until a call that identifies the segment is met, so an unrecognised segment shows
    // up in the kinds string.
    char Kind = '?';
    double Start = 0; // translation along z
    double Angle = 0; // rotation about z (webs and pins)
    std::vector<Call> Calls;
};

// Splits the log at the outermost pushes. A push is recorded with the depth before it, so depth 1
// marks a new segment and a pop at depth 2 is the one that ends it. Nested pushes have a greater
// depth and stay inside their segment.
std::vector<Segment> ShaftSegments() {
    std::vector<Segment> out;
    for (const Call& c : glrec::Log()) {
        if (c.Name == "glPushMatrix" && c.Depth == 1) {
            out.emplace_back();
            continue;
        }
        if (out.empty() || c.Depth == 1 || (c.Name == "glPopMatrix" && c.Depth == 2)) {
            continue;
        }
        Segment& s = out.back();
        s.Calls.push_back(c);
        // The first call alone gives the segment's place along the shaft; a later translation,
        // such as a pin's move out to the crank radius, must not replace it.
        if (c.Name == "glTranslatef" && s.Calls.size() == 1) {
            s.Start = c.Args[2];
        } else if (c.Name == "glRotatef") {
            s.Angle = c.Args[0];
        } else if (c.Name == "glBegin") {
            s.Kind = 'W';
        } else if (c.Name == "gluCylinder" && s.Kind == '?') {
            // Journals and pins are both single cylinders, told apart by the number of calls so
            // far, this one included. A journal needs two, its translation and the cylinder; a pin
            // also has to be turned and moved off the axis.
            s.Kind = s.Calls.size() > 2 ? 'P' : 'J';
        }
    }
    return out;
}

struct ShaftCase {
    int Row;
    // One letter per segment in drawing order. Each pin adds the four segments JWPW and a last
    // journal closes the shaft, so three pins give 13 letters and four give 17.
    const char* Kinds;
    // Rotation in degrees per pin, -90 + p * 360 / pins. The web points along +y in its own frame,
    // so -90 puts pin 0 on +x; with three pins the next are at 30 and 150.
    std::vector<double> PinAngles;
};

TEST_F(Geometry, ShaftSegmentsPinAnglesAndPositions) {
    const ShaftCase cases[] = {
        {0, "JWPWJWPWJWPWJ", {-90, 30, 150}},
        {1, "JWPWJWPWJWPWJWPWJ", {-90, 0, 90, 180}},
    };
    for (const ShaftCase& c : cases) {
        const EngineModel* eng = &EngineTable[c.Row];
        glrec::Reset();
        DrawShaft(eng);
        const std::vector<Segment> segs = ShaftSegments();
        std::string kinds;
        for (const Segment& s : segs) {
            kinds += s.Kind;
        }
        EXPECT_EQ(kinds, c.Kinds) << eng->Title;

        // Running start of the next segment. A pin's four segments take 0.4 + 0.2 + 0.4 + 0.2 =
        // 1.2, so three pins and the closing journal come to 4.0, which the check after the loop
        // compares with ShaftLength.
        double z = 0;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            const Segment& s = segs[i];
            // For the closing journal this is one past the last pin (12 / 4 = 3 with three pins).
            // It is not used there, since journals leave the loop body before PinAngles is
            // indexed.
            const int pin = static_cast<int>(i / 4);
            EXPECT_NEAR(s.Start, z, 1e-6) << eng->Title << " segment " << i;
            z += s.Kind == 'W' ? 0.2 : 0.4;
            if (s.Kind == 'J') {
                const Call& cyl = s.Calls.back();
                // The f suffixes matter in this exact comparison: the radii and length went
                // through float, and 0.3f widened to double is not 0.3.
                EXPECT_EQ(cyl.Args, (std::vector<double>{0.3f, 0.3f, 0.4f, 20, 2}));
                continue;
            }
            EXPECT_EQ(s.Angle, c.PinAngles[pin]) << eng->Title << " segment " << i;
            if (s.Kind == 'P') {
                const Call& cyl = s.Calls.back();
                EXPECT_EQ(cyl.Args, (std::vector<double>{0.25f, 0.25f, 0.4f, 20, 2}));
                EXPECT_EQ(cyl.Orientation, static_cast<GLenum>(GLU_OUTSIDE));
                // Pin centre at p x PinStep from +x, where the layout puts its cylinders.
                const Point centre = glrec::Transform(cyl.Modelview, 0, 0, 0.2);
                // Recomputed from the pin count rather than from PinAngles, so that the matrix
                // result is checked independently of the rotation argument.
                const double a = pin * 360.0 / eng->CrankPins * Pi / 180.0;
                const int perPin = eng->Pistons / eng->CrankPins;
                // Mean place of the first and last piston on this pin. In row 0, pistons 0 and 1
                // sit at 0.7 and 0.9, and the mean 0.8 is the middle of pin 0, which runs from 0.6
                // to 1.0. With one piston per pin both terms are the same.
                const double layout = (PistonShaftPosition(eng, pin * perPin) +
                                       PistonShaftPosition(eng, pin * perPin + perPin - 1)) /
                                      2;
                EXPECT_NEAR(centre[0], 0.5 * std::cos(a), 1e-6) << eng->Title << " pin " << pin;
                EXPECT_NEAR(centre[1], 0.5 * std::sin(a), 1e-6) << eng->Title << " pin " << pin;
                EXPECT_NEAR(centre[2], layout, 1e-6) << eng->Title << " pin " << pin;
            } else {
                // The web spans its segment, and its far-end centre is the pin's centre.
                const Call& v = s.Calls[5];
                ASSERT_EQ(v.Name, "glVertex3f");
                const Point farEnd = glrec::Transform(v.Modelview, 0, 0.5, 0);
                const double a = pin * 360.0 / eng->CrankPins * Pi / 180.0;
                EXPECT_NEAR(farEnd[0], 0.5 * std::cos(a), 1e-6);
                EXPECT_NEAR(farEnd[1], 0.5 * std::sin(a), 1e-6);
                // The first vertex is on the web's front face, at z = 0.1 in the link's frame.
                // Ending up 0.2 past the segment's start shows that the link was shifted by half
                // its thickness to fill the segment.
                EXPECT_NEAR(glrec::EyePosition(v)[2], s.Start + 0.2, 1e-6);
            }
        }
        EXPECT_NEAR(z, ShaftLength(eng), 1e-6);
        // The shaft relies on finding the quadric facing outwards and does not set it, so a part
        // drawn earlier has to restore that.
        EXPECT_EQ(glrec::Named("gluQuadricOrientation").size(), 0u);
        ExpectBalanced();
    }
}

// ---- DrawPiston -------------------------------------------------------------

TEST_F(Geometry, PistonQuadricSequence) {
    DrawPiston(&EngineTable[0]);
    // The open end and the cavity come first, facing inwards, then the outer skin and the gudgeon
    // pin. The cavity reaches from -0.11 to -0.11 + 0.45 = 0.34 and the skin to -0.11 + 0.6 =
    // 0.49, which leaves a crown 0.15 thick. The pin starts at y = 0.45 and runs 0.9 along -y,
    // from one inner wall to the other.
    const struct {
        const char* Name;
        std::vector<double> Args;
        // Orientation in force at the call; a setting call itself is recorded with its new value.
        GLenum Orientation;
        Point Origin; // where the quadric's origin lands in the piston frame
        Point Axis;   // where its +z points
    } expected[] = {
        {"gluQuadricOrientation", {GLU_INSIDE}, GLU_INSIDE, {0, 0, -0.11}, {0, 0, 1}},
        {"gluDisk", {0.45f, 0.5f, 30, 1}, GLU_INSIDE, {0, 0, -0.11}, {0, 0, 1}},
        {"gluCylinder", {0.45f, 0.45f, 0.45f, 30, 4}, GLU_INSIDE, {0, 0, -0.11}, {0, 0, 1}},
        {"gluDisk", {0, 0.45f, 30, 4}, GLU_INSIDE, {0, 0, 0.34}, {0, 0, 1}},
        {"gluQuadricOrientation", {GLU_OUTSIDE}, GLU_OUTSIDE, {0, 0, -0.11}, {0, 0, 1}},
        {"gluCylinder", {0.5f, 0.5f, 0.6f, 30, 4}, GLU_OUTSIDE, {0, 0, -0.11}, {0, 0, 1}},
        {"gluDisk", {0, 0.5f, 30, 4}, GLU_OUTSIDE, {0, 0, 0.49}, {0, 0, 1}},
        {"gluCylinder", {0.1f, 0.1f, 0.9f, 30, 4}, GLU_OUTSIDE, {0, 0.45, 0}, {0, -1, 0}},
    };
    std::vector<Call> glu;
    for (const Call& c : glrec::Log()) {
        // A search from the end limited to position 0, which makes it a prefix test for the GLU
        // calls.
        if (c.Name.rfind("glu", 0) == 0) {
            glu.push_back(c);
        }
    }
    // Fatal, because the loop below indexes the expected rows by the recorded calls.
    ASSERT_EQ(glu.size(), std::size(expected));
    for (std::size_t i = 0; i < glu.size(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(glu[i].Name, e.Name) << i;
        ASSERT_EQ(glu[i].Args.size(), e.Args.size()) << i;
        for (std::size_t a = 0; a < e.Args.size(); ++a) {
            EXPECT_NEAR(glu[i].Args[a], e.Args[a], 1e-6) << i << " argument " << a;
        }
        EXPECT_EQ(glu[i].Orientation, e.Orientation) << i;
        const Point o = glrec::Transform(glu[i].Modelview, 0, 0, 0);
        const Point axis = Turn(glu[i].Modelview, {0, 0, 1});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(o[k], e.Origin[k], 1e-6) << i;
            EXPECT_NEAR(axis[k], e.Axis[k], 1e-6) << i;
        }
    }
    EXPECT_EQ(glrec::Named("glBegin").size(), 0u);
    ExpectBalanced();
}

// ---- DrawBlockWithHole ------------------------------------------------------

// One piece of the block: the calls between its outermost push and pop.
std::vector<std::vector<Call>> BlockPieces() {
    // Splits at outermost pushes as ShaftSegments does, but also keeps the closing pop, which has
    // depth 2; the test below ignores it by name.
    std::vector<std::vector<Call>> out;
    for (const Call& c : glrec::Log()) {
        if (c.Name == "glPushMatrix" && c.Depth == 1) {
            out.emplace_back();
        } else if (!out.empty() && c.Depth > 1) {
            out.back().push_back(c);
        }
    }
    return out;
}

struct BlockCase {
    int Row;
    // Pistons that share the first pin each close their own part of the start, hence two ones in
    // the two-per-pin rows and a single one in the inline row. EndWalls does the same for the last
    // pin.
    std::vector<int> StartWalls; // per piston: 1 when its piece closes the start of the shaft
    std::vector<int> EndWalls;
};

TEST_F(Geometry, BlockPiecesEndWallsBoresAndPlates) {
    const BlockCase cases[] = {
        {0, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}},
        {1, {1, 0, 0, 0}, {0, 0, 0, 1}},
        {2, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}},
    };
    for (const BlockCase& c : cases) {
        const EngineModel* eng = &EngineTable[c.Row];
        glrec::Reset();
        DrawBlockWithHole(eng);
        const auto pieces = BlockPieces();
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(eng->Pistons)) << eng->Title;
        const int perPin = eng->Pistons / eng->CrankPins;
        for (int i = 0; i < eng->Pistons; ++i) {
            SCOPED_TRACE(std::string(eng->Title) + " piston " + std::to_string(i));
            const std::vector<Call>& piece = pieces[i];
            // Walls: quads of the one GL_QUADS batch, each winding towards its own normal.
            int startWalls = 0, endWalls = 0, sideWalls = 0;
            std::vector<Point> quad;
            // Stays null if the piece draws no cylinder, and the assertion after the loop then
            // stops the test before it is used.
            const Call* bore = nullptr;
            std::vector<const Call*> plates;
            for (const Call& k : piece) {
                if (k.Name == "glBegin" && k.Args[0] == GL_QUAD_STRIP) {
                    plates.push_back(&k);
                } else if (k.Name == "gluCylinder") {
                    // Testing for empty plates keeps the ring vertices of the strips out of the
                    // wall quads. It depends on the piece drawing its walls before its plates; a
                    // wall drawn later would not be counted.
                    bore = &k;
                } else if (k.Name == "glVertex3f" && plates.empty()) {
                    quad.push_back(Local(k));
                    if (quad.size() < 4) {
                        continue;
                    }
                    // The normal recorded with the fourth vertex stands for the whole quad.
                    EXPECT_GT(Dot(Newell(quad), k.Normal), 0.0);
                    quad.clear();
                    // Turned by the matrix because a wall is classified by where it faces along
                    // the shaft, not in its own frame. The z component is close to -1, 0 or 1, so
                    // 0.5 separates the three cases with room for rounding.
                    const Point n = Turn(k.Modelview, k.Normal);
                    if (n[2] < -0.5) {
                        ++startWalls;
                    } else if (n[2] > 0.5) {
                        ++endWalls;
                    } else {
                        ++sideWalls;
                    }
                }
            }
            EXPECT_EQ(sideWalls, 2);
            EXPECT_EQ(startWalls, c.StartWalls[i]);
            EXPECT_EQ(endWalls, c.EndWalls[i]);

            // The bore: from 1.0 off the crank axis along the bank's direction, facing in.
            ASSERT_NE(bore, nullptr);
            EXPECT_EQ(bore->Orientation, static_cast<GLenum>(GLU_INSIDE));
            EXPECT_NEAR(bore->Args[0], 0.505, 1e-6);
            EXPECT_NEAR(bore->Args[1], 0.505, 1e-6);
            // Just the distance between the two plates, 2.4 - 1.0, so the bore closes against
            // both.
            EXPECT_NEAR(bore->Args[2], 1.4, 1e-6);
            EXPECT_EQ(bore->Args[3], 30);
            EXPECT_EQ(bore->Args[4], 4);
            // The bank turns clockwise seen from +z, and dir is +y turned by it. A pin's first
            // cylinder has angle 0 and direction (0, 1, 0); with a bank angle of 90 the second has
            // -90 and direction (1, 0, 0).
            const double bank = -eng->BankAngle * (i % perPin) * Pi / 180.0;
            const Point dir{-std::sin(bank), std::cos(bank), 0};
            const Point o = glrec::Transform(bore->Modelview, 0, 0, 0);
            const Point axis = Turn(bore->Modelview, {0, 0, 1});
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(axis[k], dir[k], 1e-6);
            }
            // At exactly 1.0 from the axis, the bore's origin has the same x and y as the unit
            // direction.
            EXPECT_NEAR(o[0], dir[0], 1e-6);
            EXPECT_NEAR(o[1], dir[1], 1e-6);
            EXPECT_NEAR(o[2], PistonShaftPosition(eng, i), 1e-6);

            // Plates at 1.0 and 2.4 along the bore, the bottom facing the crank.
            ASSERT_EQ(plates.size(), 2u);
            const double at[] = {1.0, 2.4}, facing[] = {-1.0, 1.0};
            for (int p = 0; p < 2; ++p) {
                // The matrix in force at the strip's glBegin. The ring is drawn at z = 0 facing
                // +z, so the image of the origin gives the plate's place and the image of +z the
                // side it faces; the bottom plate must have been flipped.
                const Matrix& m = plates[p]->Modelview;
                EXPECT_NEAR(Dot(glrec::Transform(m, 0, 0, 0), dir), at[p], 1e-6) << p;
                EXPECT_NEAR(Dot(Turn(m, {0, 0, 1}), dir), facing[p], 1e-6) << p;
            }
        }
        ExpectBalanced();
    }
}

// ---- Assertion reports ------------------------------------------------------

TEST(GeometryDeath, AssertionsNameFunctionAndSource) {
    // The threadsafe style starts the test program anew for each death statement instead of just
    // forking, so the child reaches the statement by running this test from its beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Static so that the lambdas below can name it without a capture; a capturing lambda would not
    // convert to the plain function pointer in the table.
    static EngineModel unevenPins = EngineTable[0]; // a fifth piston on a third pin
    unevenPins.Pistons = 5;
    // Integer division gives 5 / 2 = 2 pistons per pin, so piston 4 falls on pin 4 / 2 = 2, while
    // the valid pins are 0 and 1.
    unevenPins.CrankPins = 2;
    static EngineModel onePin = EngineTable[1];
    onePin.Pistons = 2;
    // With both pistons on a single pin, the report expected below comes from PistonShaftPosition,
    // which refuses a piston index of 2 or more.
    onePin.CrankPins = 1;
    // gcc prints the parameter as "const EngineModel*", clang as "const EngineModel *".
    const struct {
        const char* What;
        // False leaves App.Q null, which triggers the quadric assertion; true gets past it to the
        // layout assertions.
        bool WithQuadric;
        void (*Draw)();
        // A regular expression searched for in the child's error output, so brackets, dots and
        // stars are escaped and the line number is left open. The reports appear only in builds
        // that keep assert enabled.
        const char* Report;
    } cases[] = {
        {"piston without quadric", false, [] { DrawPiston(&EngineTable[0]); },
         "src/demos/engine/geometry\\.cpp:[0-9]+: void DrawPiston\\(const EngineModel ?\\*\\): "
         "Assertion `Q' failed"},
        {"block without quadric", false, [] { DrawBlockWithHole(&EngineTable[1]); },
         "src/demos/engine/geometry\\.cpp:[0-9]+: void DrawBlockWithHole\\(const "
         "EngineModel ?\\*\\): Assertion `Q' failed"},
        {"shaft without quadric", false, [] { DrawShaft(&EngineTable[0]); },
         "src/demos/engine/geometry\\.cpp:[0-9]+: void DrawShaft\\(const EngineModel ?\\*\\): "
         "Assertion `Q' failed"},
        {"block piston beyond the last pin", true, [] { DrawBlockWithHole(&unevenPins); },
         "src/demos/engine/geometry\\.cpp:[0-9]+: void DrawBlockWithHole\\(const "
         "EngineModel ?\\*\\): Assertion `index < count' failed"},
        {"block of a one-pin engine", true, [] { DrawBlockWithHole(&onePin); },
         "src/demos/engine/engine_table\\.cpp:[0-9]+: float PistonShaftPosition\\(const "
         "EngineModel ?\\*, int\\): Assertion `piston < eng->Pistons' failed"},
    };
    for (const auto& c : cases) {
        // The test has no fixture, so the recorder and the quadric are set up inside the
        // statement. It runs in the child process, and its changes to App.Q do not reach the next
        // case.
        EXPECT_DEATH(
            {
                glrec::Install();
                App.Q = c.WithQuadric ? gluNewQuadric() : nullptr;
                c.Draw();
            },
            c.Report)
            << c.What;
    }
}

} // namespace
