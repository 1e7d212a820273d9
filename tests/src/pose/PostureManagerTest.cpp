/*
 * Drives PostureManager with made-up bodies and checks which callbacks it fires, in what order and
 * with what numbers. A Body holds 33 landmarks; the fixture's Frame hands one to the manager and
 * then steps the test loop, which moves the timer and lets the rules judge. Request wires the
 * callbacks to push words into events and counts or seconds into numbers, so a test compares those
 * lists. A typical test starts a request, shows a plain standing Body to get "ready", then shows
 * the move to be judged.
 */
#include "src/pose/PostureManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"

namespace sprout {
namespace {

using PossType = PostureManager::PossType;
using Events = std::vector<std::string>;

enum Landmark {
    kNose = 0,
    kLeftEye = 2,
    kLeftEar = 7,
    kRightEar = 8,
    kShoulder = 12,
    kLeftWrist = 15,
    kWaist = 24,
    kLeftKnee = 25,
    kRightKnee = 26,
    kLeftAnkle = 27,
    kRightAnkle = 28,
};

// A child standing in the middle of the picture (y upward, shins 0.1 high), ears level and side by
// side so that no turn rule holds. Only the landmarks the rules read are placed; the rest sit at
// the centre.
class Body {
  public:
    // The thresholds in the tests follow from these heights: each shin is 0.25 - 0.15 = 0.1 and
    // the torso 0.65 - 0.45 = 0.2. Changing one shifts the cases that depend on it.
    Body() : points_(33, Keypoints{0.5f, 0.5f, 0, 1, ""}) {
        Y(kNose, 0.8f).Y(kLeftEye, 0.82f).Y(kLeftEar, 0.8f).Y(kRightEar, 0.8f);
        Y(kShoulder, 0.65f).Y(kWaist, 0.45f);
        Y(kLeftKnee, 0.25f).Y(kRightKnee, 0.25f).Y(kLeftAnkle, 0.15f).Y(kRightAnkle, 0.15f);
    }
    // The setters change this Body in place and return it for chaining. Values are absolute, so
    // order matters with Lower: Body().Lower(0.1f).Y(kNose, 0.3f) leaves the nose at 0.3, not 0.2.
    Body& X(Landmark i, float v) {
        points_[i].x = v;
        return *this;
    }
    Body& Y(int i, float v) {
        points_[i].y = v;
        return *this;
    }
    Body& Z(Landmark i, float v) {
        points_[i].z = v;
        return *this;
    }
    // The whole body lower in the picture (after jumping down from a step).
    Body& Lower(float dy) {
        for (auto& p : points_)
            p.y -= dy;
        return *this;
    }
    std::vector<Poss> Posses() const { return {Poss{points_, {}}}; }

  private:
    std::vector<Keypoints> points_;
};

// Must return by value: the chain yields a reference to a temporary Body, which is copied out
// before it dies.
Body LeftFootUp() {
    return Body().Y(kLeftAnkle, 0.2f);  // half a shin up
}
Body RightFootUp() {
    return Body().Y(kRightAnkle, 0.2f);
}
// Lying on the back, right side to the camera, head on the left.
Body Lying() {
    return Body().X(kNose, 0.2f).Y(kNose, 0.3f).X(kWaist, 0.6f).Y(kWaist, 0.3f);
}
Body SatUp() {
    return Lying().Y(kNose, 0.5f);
}
Body TurnedLeft() {
    return Body().Z(kRightEar, 0.05f);
}
Body TurnedRight() {
    return Body().Z(kLeftEar, 0.05f);
}
// The ears are 0.1 apart across the picture and level in depth; FacingBack swaps the two x values
// and nothing else.
Body FacingFront() {
    return Body().X(kLeftEar, 0.45f).X(kRightEar, 0.55f);
}
Body FacingBack() {
    return Body().X(kLeftEar, 0.55f).X(kRightEar, 0.45f);
}

class FakeCamera final : public PostureCameraFeed {
  public:
    explicit FakeCamera(bool back) : back_(back) {}
    bool IsBackCamera() const override { return back_; }

  private:
    bool back_;
};

class PostureManagerTest : public ::testing::Test {
  protected:
    PostureManagerTest() { Make(nullptr); }

    // Gives the test a fresh manager on the same loop, so a table of cases can run in one test.
    // The log is cleared last, which also drops anything logged while the old manager was
    // replaced. readyPosTimes is not cleared here, so a test that calibrates several managers must
    // do that itself.
    void Make(const PostureCameraFeed* camera) {
        posture = std::make_unique<PostureManager>(test.loop, camera);
        events.clear();
        numbers.clear();
        log.Clear();
    }

    // The braces fill the struct by position. Ready, success, fail and switch all take no
    // arguments, so swapping two of them would only show as mixed-up events.
    PostureManager::StartBodyRecognitionData Request(PossType type, int num, int time, int limit) {
        return {type,
                num,
                time,
                limit,
                [this] { events.push_back("ready"); },
                [this] { events.push_back("success"); },
                [this] { events.push_back("fail"); },
                [this](int n) { numbers.push_back(n); },
                [this] { events.push_back("switch"); }};
    }
    void Start(PossType type, int num = 0, int time = 0, int limit = 0) {
        posture->StartBodyRecognition(Request(type, num, time, limit));
    }
    void Calibrate(bool isStand) {
        posture->StartPlayerStandingPos([this] { events.push_back("positioned"); },
                                        [this](float t) { readyPosTimes.push_back(t); }, isStand);
    }

    // The pose goes in before the step, so that step already judges it. A longer `seconds` makes
    // this one frame cover the whole gap.
    void Frame(const Body& body, double seconds = 0.1) {
        posture->UpdatePoss(body.Posses());
        test.Step(seconds);
    }
    // Shows `body` for `seconds`, a frame every tenth of a second.
    void Hold(const Body& body, double seconds) {
        // Rounds instead of truncating: 0.3 / 0.1 is 2.9999999999999996 in doubles and would
        // otherwise give two frames, not three.
        const long frames = std::lround(seconds / 0.1);
        for (long i = 0; i < frames; ++i)
            Frame(body);
    }
    // The log lines agree with the callbacks: one "Ready"/"Success"/"Fail" line per call.
    void ExpectLogMatchesEvents(PossType type) {
        // The events carry no action type, so the counts can match only if `type` is the one
        // action started since the last Make.
        const std::string name(PostureManager::Name(type));
        const auto count = [&](const char* e) {
            return static_cast<size_t>(std::count(events.begin(), events.end(), e));
        };
        EXPECT_EQ(log.Count("Ready " + name), count("ready")) << name;
        EXPECT_EQ(log.Count("Success " + name), count("success")) << name;
        EXPECT_EQ(log.Count("Fail " + name), count("fail")) << name;
    }

    engine::log::ScopedLogCapture log;
    // Declared before posture and so destroyed after it: the loop outlives the manager built on
    // it.
    engine::TestLoop test;
    std::unique_ptr<PostureManager> posture;
    Events events;
    std::vector<int> numbers;
    std::vector<float> readyPosTimes;
};

// One pose after the ready frame, held: the action ends once with the expected verdict.
TEST_F(PostureManagerTest, SinglePoseActionsJudgeTheirMove) {
    struct Case {
        const char* what;
        PossType type;
        Body pose;
        double seconds;
        Events expected;
    };
    // The ankle cases lie on both sides of a limit, measured from the 0.15 of the ready frame. A
    // long jump takes 0.09 (0.06 down) but not 0.11; a step forward takes 0.11 (0.04 down) but not
    // 0.13; a step backward takes 0.19 (0.04 up) but not 0.17; the obstacle takes 0.21 (0.06 up)
    // but not 0.19. On the stairs 0.2 counts, while 0.165 and 0.235 do not. Having fallen over
    // means the nose at 0.3, under the lowered hip at 0.35.
    const Case cases[] = {
        {"long jump, held past 3 s",
         PossType::双脚并拢立定跳远,
         Body().Y(kLeftAnkle, 0.09f),
         3.5,
         {"ready", "success"}},
        {"long jump, before 3 s",
         PossType::双脚并拢立定跳远,
         Body().Y(kLeftAnkle, 0.09f),
         2.5,
         {"ready"}},
        {"long jump, too short",
         PossType::双脚并拢立定跳远,
         Body().Y(kLeftAnkle, 0.11f),
         5,
         {"ready"}},
        {"stairs, left step", PossType::双脚交替上下楼, LeftFootUp(), 0.1, {"ready", "success"}},
        {"stairs, lift too small",
         PossType::双脚交替上下楼,
         Body().Y(kLeftAnkle, 0.165f),
         1,
         {"ready"}},
        {"stairs, lift to the knee",
         PossType::双脚交替上下楼,
         Body().Y(kLeftAnkle, 0.235f),
         1,
         {"ready"}},
        // The rule looks for the left foot first; the right one counts only after it.
        {"stairs, right foot first", PossType::双脚交替上下楼, RightFootUp(), 1, {"ready"}},
        {"walk forward",
         PossType::足尖对足跟向前走,
         Body().Y(kLeftAnkle, 0.11f),
         0.1,
         {"ready", "success"}},
        {"walk forward, too short",
         PossType::足尖对足跟向前走,
         Body().Y(kLeftAnkle, 0.13f),
         1,
         {"ready"}},
        {"walk forward, went backward",
         PossType::足尖对足跟向前走,
         Body().Y(kLeftAnkle, 0.19f),
         1,
         {"ready"}},
        {"walk backward",
         PossType::足尖对足跟倒退走,
         Body().Y(kLeftAnkle, 0.19f),
         0.1,
         {"ready", "success"}},
        {"walk backward, too short",
         PossType::足尖对足跟倒退走,
         Body().Y(kLeftAnkle, 0.17f),
         1,
         {"ready"}},
        {"obstacle", PossType::双脚跳障碍, Body().Y(kLeftAnkle, 0.21f), 0.1, {"ready", "success"}},
        {"obstacle, too low", PossType::双脚跳障碍, Body().Y(kLeftAnkle, 0.19f), 1, {"ready"}},
        {"jump down, landed",
         PossType::并足跳下站稳,
         Body().Lower(0.1f),
         2.5,
         {"ready", "success"}},
        {"jump down, not yet 2 s", PossType::并足跳下站稳, Body().Lower(0.1f), 1.9, {"ready"}},
        {"jump down, fell over",
         PossType::并足跳下站稳,
         Body().Lower(0.1f).Y(kNose, 0.3f),
         6,
         {"ready", "fail"}},
        {"jump down, never jumped", PossType::并足跳下站稳, Body(), 6, {"ready", "fail"}},
        {"jump down, still up at 5 s", PossType::并足跳下站稳, Body(), 5, {"ready"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(nullptr);
        Start(c.type);
        Frame(Body());
        Hold(c.pose, c.seconds);
        EXPECT_EQ(events, c.expected);
        // Two events mean a verdict was given. Cases that expect only "ready" are still running
        // and must not be held longer: the long jump at 2.5 s would succeed in the extra time.
        if (events.size() == 2) {
            Hold(c.pose, 2);  // an ended action stays ended
            EXPECT_EQ(events, c.expected);
            EXPECT_EQ(posture->CurrentPossType(), PossType::未选择);
        }
        ExpectLogMatchesEvents(c.type);
    }
}

// The landing is judged on the timer of the frame before, so the window (2, 5] is one frame late.
TEST_F(PostureManagerTest, JumpDownJudgesTheLandingOnThePreviousFramesTime) {
    struct Case {
        double before;  // seconds standing on the step after the ready frame
        Events expected;
    };
    const Case cases[] = {
        {5.0, {"ready", "success"}},  // 5.0 on the timer before the landing frame: still in time
        {5.1, {"ready", "fail"}},     // 5.1 fails before the landing is seen
        {2.0, {"ready"}},             // 2.0 before: not yet, though 2.1 now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Make(nullptr);
        Start(PossType::并足跳下站稳);
        Frame(Body());
        // The ready frame adds nothing to the timer, so this hold alone sets it: 50 frames give
        // 5.0.
        Hold(Body(), c.before);
        Frame(Body().Lower(0.1f));
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(PostureManagerTest, HopsCountEachReturnOfTheLeftFootInFront) {
    const Body leftBehind = Body().Z(kLeftAnkle, 0.1f);
    const Body leftInFront = Body().Z(kLeftAnkle, -0.1f);
    // A hop needs the left foot behind first and then in front, so ten frames of each give one
    // count, not ten. The second pair of frames reaches the requested 2 and ends the action at
    // once.
    Start(PossType::双脚交替跳, 2);
    Frame(Body());
    Hold(leftBehind, 1);
    Hold(leftInFront, 1);
    EXPECT_EQ(posture->Times(), 1);
    Hold(leftInFront, 1);  // the same foot in front again is no new hop
    EXPECT_EQ(posture->Times(), 1);
    EXPECT_EQ(events, (Events{"ready"}));
    Frame(leftBehind);
    Frame(leftInFront);
    EXPECT_EQ(events, (Events{"ready", "success"}));
    ExpectLogMatchesEvents(PossType::双脚交替跳);
}

TEST_F(PostureManagerTest, TurnsAimAtTheOppositeAndMirrorOnTheFrontCamera) {
    const FakeCamera back(true);
    const FakeCamera front(false);
    struct Case {
        PossType type;
        const PostureCameraFeed* camera;  // null: the back camera
        Body pose;
        bool succeeds;
    };
    // The front camera swaps left and right only; front and back expect the same pose from either
    // camera. The 相反 types ask for the opposite pose, and both rules combine: 相反左 wants
    // TurnedRight on the back camera, which the mirror makes TurnedLeft on the front one.
    const Case cases[] = {
        {PossType::听指令转方向前, &back, FacingFront(), true},
        {PossType::听指令转方向前, &back, FacingBack(), false},
        {PossType::听指令转方向前, &front, FacingFront(), true},
        {PossType::听指令转方向后, &back, FacingBack(), true},
        {PossType::听指令转方向后, &back, FacingFront(), false},
        {PossType::听指令转方向左, &back, TurnedLeft(), true},
        {PossType::听指令转方向左, &back, TurnedRight(), false},
        {PossType::听指令转方向左, &front, TurnedRight(), true},
        {PossType::听指令转方向左, &front, TurnedLeft(), false},
        {PossType::听指令转方向右, &back, TurnedRight(), true},
        {PossType::听指令转方向右, &front, TurnedLeft(), true},
        {PossType::听指令转方向相反前, &back, FacingBack(), true},
        {PossType::听指令转方向相反前, &back, FacingFront(), false},
        {PossType::听指令转方向相反前, &front, FacingBack(), true},
        {PossType::听指令转方向相反后, &back, FacingFront(), true},
        {PossType::听指令转方向相反左, &back, TurnedRight(), true},
        {PossType::听指令转方向相反左, &back, TurnedLeft(), false},
        {PossType::听指令转方向相反左, &front, TurnedLeft(), true},
        {PossType::听指令转方向相反左, &front, TurnedRight(), false},
        {PossType::听指令转方向相反左, nullptr, TurnedRight(), true},
        {PossType::听指令转方向相反右, &back, TurnedLeft(), true},
        {PossType::听指令转方向相反右, &front, TurnedRight(), true},
        // Ears 0.02 apart in depth: turned neither enough for a side nor square for front/back.
        {PossType::听指令转方向左, &back, Body().Z(kRightEar, 0.02f), false},
        {PossType::听指令转方向前, &back, FacingFront().Z(kRightEar, 0.02f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(PostureManager::Name(c.type)) +
                     (c.camera == &front ? " front" : " back") + (c.succeeds ? " +" : " -"));
        Make(c.camera);
        // No count, hold time or limit is set, so a wrong turn is not failed; it just stays at
        // "ready".
        Start(c.type, -1, -1, -1);
        Frame(Body());
        Hold(c.pose, 1);
        EXPECT_EQ(events, c.succeeds ? (Events{"ready", "success"}) : (Events{"ready"}));
        ExpectLogMatchesEvents(c.type);
    }
}

class RopeSkippingTest : public PostureManagerTest {
  protected:
    // Three frames with the hip up by `height`, then six back down, so that the window of six
    // hip heights has forgotten the rise before the next hop.
    void Hop(float height = 0.06f) {
        // The raised hip also shortens the torso that the threshold is taken from: at 0.51 it is
        // 0.65 - 0.51 = 0.14, so a tenth is 0.014, and the rise of 0.06 clears it.
        Hold(Body().Y(kWaist, 0.45f + height), 0.3);
        Hold(Body(), 0.6);
    }
};

TEST_F(RopeSkippingTest, TenHopsWithinTheLimitSucceed) {
    Start(PossType::跳绳, 10, -1, 30);
    Frame(Body());
    Hold(Body(), 0.6);  // fills the window
    for (int i = 0; i < 9; ++i)
        Hop();
    EXPECT_EQ(events, (Events{"ready"}));
    Hop();
    EXPECT_EQ(events, (Events{"ready", "success"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ExpectLogMatchesEvents(PossType::跳绳);
}

TEST_F(RopeSkippingTest, RisesUnderATenthOfTheTorsoAreNoHops) {
    Start(PossType::跳绳, 10, -1, 30);
    Frame(Body());
    Hold(Body(), 0.6);
    for (int i = 0; i < 3; ++i)
        Hop(0.01f);  // threshold 0.1 × |0.65 − 0.46| = 0.019
    EXPECT_EQ(posture->Times(), 0);
    Hop();
    EXPECT_EQ(posture->Times(), 1);
}

TEST_F(RopeSkippingTest, FailsJustPastTheLimitWithoutEnoughHops) {
    Start(PossType::跳绳, 10, -1, 30);
    Frame(Body());
    Hold(Body(), 0.6);
    for (int i = 0; i < 3; ++i)
        Hop();
    // Reads the timer instead of adding up frames, so that one step lands on 29.99. No new pose is
    // needed for the fail: the step alone moves the timer to 30.01. Unlike the landing of the jump
    // down, this limit is judged on the time after the step.
    test.Step(29.99 - posture->CurrentPoseTime());
    EXPECT_EQ(events, (Events{"ready"}));
    test.Step(0.02);
    EXPECT_EQ(events, (Events{"ready", "fail"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    ExpectLogMatchesEvents(PossType::跳绳);
}

// The limit is checked before the count: a tenth hop counted after 30 s is too late.
TEST_F(RopeSkippingTest, AHopCountedPastTheLimitFails) {
    Start(PossType::跳绳, 10, -1, 30);
    Frame(Body());
    Hold(Body(), 0.6);
    for (int i = 0; i < 9; ++i)
        Hop();
    // The hip rises by the usual 0.06 but does not come down yet, so the tenth hop stays open
    // until the next frame. That frame moves the timer to 30.05, and the count of 10 no longer
    // helps.
    Hold(Body().Y(kWaist, 0.51f), 0.3);
    Frame(Body(), 30.05 - posture->CurrentPoseTime());  // the landing frame comes late
    EXPECT_EQ(posture->Times(), 10);
    EXPECT_EQ(events, (Events{"ready", "fail"}));
}

TEST_F(RopeSkippingTest, StartingARequestKeepsTheHipHeights) {
    Start(PossType::跳绳, 10, -1, 30);
    Frame(Body());
    Hop();
    // A copy, so it still holds the old values after the next Start. Ten frames have gone by, yet
    // six heights are kept. Because they survive, a rope request started after another begins with
    // a full window.
    const std::vector<float> heights = posture->WaistPosyS();
    ASSERT_EQ(heights.size(), 6u);
    Start(PossType::跳绳, 10, -1, 30);
    EXPECT_EQ(posture->WaistPosyS(), heights);
    Start(PossType::双脚交替跳, 1);
    EXPECT_EQ(posture->WaistPosyS(), heights);
}

TEST_F(PostureManagerTest, SitUpsCountOnlyAfterLyingDown) {
    Start(PossType::仰卧起坐, 3, -1, 60);
    Hold(Body(), 1);  // standing: no ready yet
    EXPECT_TRUE(events.empty());
    Frame(Lying());
    EXPECT_EQ(events, (Events{"ready"}));
    // Each pass is one sit-up, counted on the way up. The success therefore falls on the third
    // SatUp, and the last Lying meets an idle manager.
    for (int i = 0; i < 3; ++i) {
        Frame(SatUp());
        Frame(Lying());
    }
    EXPECT_EQ(events, (Events{"ready", "success"}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.Count("抬起"), 3u);
    EXPECT_EQ(log.Count("躺下"), 2u);  // the third lying down came after the success
    ExpectLogMatchesEvents(PossType::仰卧起坐);
}

TEST_F(PostureManagerTest, SitUpsSucceedWhenTheTimeIsUpCountedFromTheFirstSitUp) {
    Start(PossType::仰卧起坐, 10, -1, 5);
    Frame(Lying());
    Hold(Lying(), 3);
    // The first sit-up restarts the timer, so the 31 lying frames before it no longer count. These
    // 6 frames and the next 40 stay under the limit of 5 s; ten more make 5.6 s, and the action
    // succeeds with 3 of the 10 asked.
    for (int i = 0; i < 3; ++i) {
        Frame(SatUp());
        Frame(Lying());
    }
    Hold(Lying(), 4);  // 7.7 s since the start, 4.6 s since the first sit-up
    EXPECT_EQ(events, (Events{"ready"}));
    Hold(Lying(), 1);
    EXPECT_EQ(events, (Events{"ready", "success"}));
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), 3);
}

// As written, the time limit also runs before the child lies down, and ends the action as a
// success.
TEST_F(PostureManagerTest, SitUpsTimeLimitAlsoEndsAWaitForLyingDown) {
    Start(PossType::仰卧起坐, 10, -1, 5);
    // No "ready" comes before the success here, so a caller cannot rely on getting one first.
    Hold(Body(), 5.5);
    EXPECT_EQ(events, (Events{"success"}));
    EXPECT_EQ(posture->Times(), 0);
}

TEST_F(PostureManagerTest, OneLegStandRestartsTheHoldWhenTheFootComesDown) {
    Start(PossType::单脚站立, -1, 5, -1);
    Frame(Body());
    EXPECT_EQ(numbers, (std::vector<int>{0}));
    Frame(LeftFootUp());
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 0}));  // the restart reports 0, then the seconds
    // The frame that lifted the foot only restarted the timer, so these 49 frames alone make up
    // the time. Seconds are reported cut down to whole numbers, here 4.
    Hold(LeftFootUp(), 4.9);                          // 4.9 s on the timer
    EXPECT_EQ(events, (Events{"ready"}));
    EXPECT_NEAR(posture->CurrentPoseTime(), 4.9f, 1e-3f);
    EXPECT_EQ(numbers.back(), 4);
    Frame(Body());
    EXPECT_EQ(numbers.back(), 0);
    EXPECT_EQ(posture->LiftedFootDrops(), 1);
    // Either foot will do after a drop. The first of these 50 frames is again spent on the
    // restart, so the timer stands at 4.9 and the action is still open; the next two frames carry
    // it past 5.
    Hold(RightFootUp(), 5);
    EXPECT_EQ(events, (Events{"ready"}));
    Hold(RightFootUp(), 0.2);
    EXPECT_EQ(events, (Events{"ready", "success"}));
    ExpectLogMatchesEvents(PossType::单脚站立);
}

TEST_F(PostureManagerTest, OneLegStandFailsOnTheThirdDrop) {
    Start(PossType::单脚站立, -1, 5, -1);
    Frame(Body());
    for (int drop = 1; drop <= 3; ++drop) {
        // Checked before each drop, so it also shows that two drops leave the action running.
        EXPECT_EQ(events, (Events{"ready"}));
        Hold(LeftFootUp(), 1);
        Frame(Body());
        EXPECT_EQ(posture->LiftedFootDrops(), drop);
    }
    EXPECT_EQ(events, (Events{"ready", "fail"}));
    ExpectLogMatchesEvents(PossType::单脚站立);
}

TEST_F(PostureManagerTest, AlternateLegsSwitchFeetOnceThenHoldTheOther) {
    Start(PossType::交替单脚站立, -1, 5, -1);
    Frame(Body());
    Frame(LeftFootUp());
    EXPECT_EQ(numbers, (std::vector<int>{0, 0}));  // no report of 0 at the restart here
    Hold(LeftFootUp(), 5.1);
    EXPECT_EQ(events, (Events{"ready", "switch"}));
    // StandIn reads 2 after a hold with the left foot up, and 1 after one with the right foot up.
    EXPECT_EQ(posture->StandIn(), 2);
    Hold(LeftFootUp(), 6);  // the first foot again counts for nothing
    EXPECT_EQ(events, (Events{"ready", "switch"}));
    EXPECT_EQ(posture->LiftedFootDrops(), 0);
    Hold(RightFootUp(), 4.5);
    EXPECT_EQ(events, (Events{"ready", "switch"}));
    Hold(RightFootUp(), 1);
    EXPECT_EQ(events, (Events{"ready", "switch", "success"}));
    ExpectLogMatchesEvents(PossType::交替单脚站立);
}

TEST_F(PostureManagerTest, AlternateLegsCountDropsPerFoot) {
    Start(PossType::交替单脚站立, -1, 5, -1);
    Frame(Body());
    for (int i = 0; i < 2; ++i) {
        Hold(RightFootUp(), 1);
        Frame(Body());
    }
    EXPECT_EQ(posture->LiftedFootDrops(), 2);
    // Completing the first foot sets the drops back to 0. Two drops on each foot make four
    // together without a fail; it takes a third on the same foot.
    Hold(RightFootUp(), 5.2);
    EXPECT_EQ(posture->StandIn(), 1);
    EXPECT_EQ(posture->LiftedFootDrops(), 0);
    for (int i = 0; i < 2; ++i) {
        Hold(LeftFootUp(), 1);
        Frame(Body());
    }
    EXPECT_EQ(events, (Events{"ready", "switch"}));
    Hold(LeftFootUp(), 1);
    Frame(Body());
    EXPECT_EQ(events, (Events{"ready", "switch", "fail"}));
}

// A knee at its ankle's height makes a ratio of x / 0: as IEEE -inf it would pass "< 0.8" and
// count as a raised foot; it must count as nothing.
TEST_F(PostureManagerTest, AKneeAtItsAnklesHeightRaisesNoFootAndMakesNoStep) {
    struct Case {
        const char* what;
        Body pose;
    };
    // In the first pose the left ankle is 0.2 - 0.15 = 0.05 above the right one, while the right
    // shin is 0.15 - 0.15 = 0, so the lift measured in shins is 0.05 / 0. The second pose mirrors
    // it. In the last both parts are 0, which gives NaN, and an ordered comparison with NaN is
    // false.
    const Case poses[] = {
        {"right knee on its ankle, left ankle above it",
         Body().Y(kRightKnee, 0.15f).Y(kLeftAnkle, 0.2f)},
        {"left knee on its ankle, right ankle above it",
         Body().Y(kLeftKnee, 0.15f).Y(kRightAnkle, 0.2f)},
        {"everything at one height (0 / 0)", Body().Y(kLeftKnee, 0.15f).Y(kRightKnee, 0.15f)},
    };
    const PossType types[] = {PossType::双脚交替上下楼, PossType::单脚站立, PossType::交替单脚站立};
    for (const auto& p : poses) {
        for (PossType type : types) {
            SCOPED_TRACE(std::string(p.what) + " " + std::string(PostureManager::Name(type)));
            Make(nullptr);
            // One second of holding is asked and two are shown, so a foot wrongly taken as raised
            // would bring a verdict or a switch, or at least a 1 in numbers.
            Start(type, -1, 1, -1);
            Frame(Body());
            Hold(p.pose, 2);
            EXPECT_EQ(events, (Events{"ready"}));
            for (int n : numbers)
                EXPECT_EQ(n, 0);
        }
    }
}

TEST_F(PostureManagerTest, StandingCalibrationRestartsOnALowNoseAndEndsOnce) {
    Calibrate(true);
    Hold(Body(), 1);
    ASSERT_FALSE(readyPosTimes.empty());
    EXPECT_GT(readyPosTimes.back(), 0.9f);
    // Just under the 0.7 that the nose must be above. The time falls to 0 and the hold of 3 s
    // begins again: 2.9 s is too short, 3.1 s ends it.
    Frame(Body().Y(kNose, 0.69f));
    EXPECT_EQ(readyPosTimes.back(), 0.0f);
    Hold(Body(), 2.9);
    EXPECT_TRUE(events.empty());
    EXPECT_NEAR(readyPosTimes.back(), 2.9f, 1e-3f);
    Hold(Body(), 0.2);
    EXPECT_EQ(events, (Events{"positioned"}));
    EXPECT_EQ(posture->CurrentPossType(), PossType::未选择);
    const size_t reports = readyPosTimes.size();
    Hold(Body(), 3);
    EXPECT_EQ(events, (Events{"positioned"}));
    EXPECT_EQ(readyPosTimes.size(), reports);
}

TEST_F(PostureManagerTest, CalibrationNeedsTheWholeBodyInsideTheMargins) {
    // Only x values change and the heights stay those of standing, which is enough: the lying
    // check wants the nose left of 0.3 and both ankles right of 0.6.
    const Body lyingInPosition = Body().X(kNose, 0.2f).X(kLeftAnkle, 0.8f).X(kRightAnkle, 0.8f);
    struct Case {
        const char* what;
        bool isStand;
        Body pose;
        bool positioned;
    };
    // The margins 0.1 and 0.9 still count as inside, along y for standing and x for lying. The
    // limits for nose and ankles do not: 0.7, 0.3 and 0.6 themselves fail. The wrist cases show
    // that the margins hold for more than nose and ankles.
    const Case cases[] = {
        {"standing", true, Body(), true},
        {"standing, a wrist on the upper margin", true, Body().Y(kLeftWrist, 0.9f), true},
        {"standing, a wrist on the lower margin", true, Body().Y(kLeftWrist, 0.1f), true},
        {"standing, a wrist above the margin", true, Body().Y(kLeftWrist, 0.91f), false},
        {"standing, a wrist below the margin", true, Body().Y(kLeftWrist, 0.05f), false},
        {"standing, nose at 0.7", true, Body().Y(kNose, 0.7f), false},
        {"standing, right ankle at 0.3", true, Body().Y(kRightAnkle, 0.3f), false},
        {"standing, left ankle at 0.3", true, Body().Y(kLeftAnkle, 0.3f), false},
        {"standing pose while lying is asked", false, Body(), false},
        {"lying", false, lyingInPosition, true},
        {"lying, a wrist on the margin", false, Body(lyingInPosition).X(kLeftWrist, 0.1f), true},
        {"lying, a wrist outside", false, Body(lyingInPosition).X(kLeftWrist, 0.95f), false},
        {"lying, nose at 0.3", false, Body(lyingInPosition).X(kNose, 0.3f), false},
        {"lying, left ankle at 0.6", false, Body(lyingInPosition).X(kLeftAnkle, 0.6f), false},
        {"lying, right ankle at 0.6", false, Body(lyingInPosition).X(kRightAnkle, 0.6f), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(nullptr);
        // Left over from the case before, these would hide a calibration that reports nothing.
        readyPosTimes.clear();
        Calibrate(c.isStand);
        Hold(c.pose, 3.5);
        EXPECT_EQ(events, c.positioned ? (Events{"positioned"}) : (Events{}));
        if (!c.positioned) {
            ASSERT_FALSE(readyPosTimes.empty());
            EXPECT_EQ(readyPosTimes.back(), 0.0f);
        }
    }
}

TEST_F(PostureManagerTest, RefusesAFirstPoseOfFewerThan29Points) {
    std::vector<Poss> short28 = Body().Posses();
    short28[0].keypoints.resize(28);
    std::vector<Poss> shortFirst = short28;
    shortFirst.push_back(Body().Posses()[0]);  // only the first pose is read

    Start(PossType::足尖对足跟向前走);
    posture->UpdatePoss(short28);
    posture->UpdatePoss(short28);
    posture->UpdatePoss(shortFirst);
    // The overload for plain points shares the same run, so this fourth refusal of size 28 logs
    // nothing new.
    posture->UpdatePoss(std::vector<Vector3>(28));
    test.Steps(5);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(posture->Posses().empty());
    EXPECT_EQ(log.Count("refused a pose of 28 keypoints"), 1u);  // once per run of one size
    posture->UpdatePoss(std::vector<Vector3>(10));
    EXPECT_EQ(log.Count("refused a pose of 10 keypoints"), 1u);

    Frame(Body());
    EXPECT_EQ(events, (Events{"ready"}));
    posture->UpdatePoss(short28);  // the last good pose stays
    EXPECT_EQ(log.Count("refused a pose of 28 keypoints"), 2u);
    ASSERT_EQ(posture->Posses().size(), 1u);
    EXPECT_EQ(posture->Posses()[0].keypoints.size(), 33u);
    test.Steps(5);
    EXPECT_EQ(events, (Events{"ready"}));
    Frame(Body().Y(kLeftAnkle, 0.11f));
    EXPECT_EQ(events, (Events{"ready", "success"}));
}

TEST_F(PostureManagerTest, PointsBecomeOnePoseWithDepthAlsoIn3D) {
    std::vector<Vector3> points(33);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {0.01f * i, 0.5f, -0.02f * i};
    posture->UpdatePoss(points);
    ASSERT_EQ(posture->Posses().size(), 1u);
    const Poss& pose = posture->Posses()[0];
    ASSERT_EQ(pose.keypoints.size(), 33u);
    ASSERT_EQ(pose.keypoints3D.size(), 33u);
    EXPECT_EQ(pose.keypoints[7].x, points[7].x);
    EXPECT_EQ(pose.keypoints[7].y, 0.5f);
    EXPECT_EQ(pose.keypoints[7].z, points[7].z);
    // Only depth is carried into keypoints3D; x and y are 0 there even though the source point has
    // both.
    EXPECT_EQ(pose.keypoints3D[7].x, 0.0f);
    EXPECT_EQ(pose.keypoints3D[7].y, 0.0f);
    EXPECT_EQ(pose.keypoints3D[7].z, points[7].z);
    // An empty list is accepted and clears the stored poses, unlike a short pose, which is refused
    // and leaves the last good one.
    posture->UpdatePoss(std::vector<Poss>{});  // nobody in the picture
    EXPECT_TRUE(posture->Posses().empty());
}

TEST_F(PostureManagerTest, NumbersReachTheCallerOnlyForCountedAndHeldActions) {
    // Walks the enum by number from 0, so it depends on the types being consecutive and on 单脚站立
    // being the last one to try; a type placed after it is not covered.
    for (int i = 0; i <= static_cast<int>(PossType::单脚站立); ++i) {
        const auto type = static_cast<PossType>(i);
        SCOPED_TRACE(PostureManager::Name(type));
        numbers.clear();
        Start(type);
        posture->UpdatePossNum(7);
        const bool forwards = type == PossType::跳绳 || type == PossType::仰卧起坐 ||
                              type == PossType::交替单脚站立 || type == PossType::单脚站立;
        EXPECT_EQ(numbers, forwards ? std::vector<int>{7} : std::vector<int>{});
    }
    numbers.clear();
    // Calibrating replaces the rope request, so its number callback must no longer be reached,
    // neither now nor after stopping.
    Start(PossType::跳绳);
    Calibrate(true);
    posture->UpdatePossNum(7);
    posture->StopRecognition();
    posture->UpdatePossNum(7);
    EXPECT_TRUE(numbers.empty());
}

TEST_F(PostureManagerTest, FailEndsOnlyARunningAction) {
    posture->Fail();  // idle
    Calibrate(true);
    posture->Fail();  // calibrating
    EXPECT_EQ(posture->CurrentPossType(), PossType::校准位置);
    Start(PossType::单脚站立, -1, 5, -1);
    Frame(Body());
    posture->Fail();
    posture->Fail();
    Hold(LeftFootUp(), 6);
    EXPECT_EQ(events, (Events{"ready", "fail"}));
    ExpectLogMatchesEvents(PossType::单脚站立);
}

TEST_F(PostureManagerTest, StoppingEndsAnActionWithoutAVerdict) {
    Start(PossType::双脚交替上下楼);
    Frame(Body());
    posture->StopRecognition();
    // A raised left foot would be a valid step here, so the missing success shows that the stop
    // took effect.
    Hold(LeftFootUp(), 1);
    EXPECT_EQ(events, (Events{"ready"}));
    EXPECT_EQ(posture->CurrentPossType(), PossType::未选择);
}

// The level chains its four turns from the success callback, and may stop from any callback.
TEST_F(PostureManagerTest, CallbacksMayStartOrStopTheNextRequest) {
    auto next = Request(PossType::听指令转方向后, -1, -1, -1);
    auto first = Request(PossType::听指令转方向前, -1, -1, -1);
    // Starts the next request while the manager is still inside the step that judged the first.
    // Ending the first must not undo this, or the type read afterwards would be 未选择. `next` is
    // captured by reference and has to live as long as this callback may run.
    first.successCallBack = [&] {
        events.push_back("success");
        posture->StartBodyRecognition(next);
    };
    posture->StartBodyRecognition(first);
    Frame(Body());
    Frame(FacingFront());
    EXPECT_EQ(posture->CurrentPossType(), PossType::听指令转方向后);
    EXPECT_EQ(posture->Steps(), 1);
    Frame(FacingBack());
    EXPECT_EQ(events, (Events{"ready", "success", "ready", "success"}));

    // The first frame both readies and judges; a ready callback that stops prevents the verdict.
    auto stopping = Request(PossType::双脚交替上下楼, -1, -1, -1);
    stopping.readyCallBack = [&] {
        events.push_back("ready");
        posture->StopRecognition();
    };
    events.clear();
    posture->StartBodyRecognition(stopping);
    Frame(LeftFootUp());
    EXPECT_EQ(events, (Events{"ready"}));
    // The same frame without the stop gives both events, so only the stop held the verdict back
    // above.
    Start(PossType::双脚交替上下楼);
    Frame(LeftFootUp());
    EXPECT_EQ(events, (Events{"ready", "ready", "success"}));
}

TEST(PostureManagerNames, AreTheMembersOwn) {
    // ExpectLogMatchesEvents builds its text from Name itself and cannot notice a wrong name;
    // these literals can.
    EXPECT_EQ(PostureManager::Name(PossType::双脚交替跳), "双脚交替跳");
    EXPECT_EQ(PostureManager::Name(PossType::听指令转方向相反右), "听指令转方向相反右");
    EXPECT_EQ(PostureManager::Name(PossType::校准位置), "校准位置");
    EXPECT_EQ(PostureManager::Name(PossType::未选择), "未选择");
}

}  // namespace
}  // namespace sprout
