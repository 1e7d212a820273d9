// The hand-written part of docs/posture-accuracy.md: how the corpus is made and what its tables
// show about the rules. Keep it in step with the tables when the corpus or the rules change.
#pragma once

#include <string_view>

namespace motioncorpus {

// The raw string keeps line breaks and backslashes as typed and begins with a newline. A closing
// parenthesis directly before a double quote would end it early, so the text must avoid that pair.
// Seeds and percentages are typed in, not computed, and do not follow the code by themselves. The
// body fractions depend on each other: head, neck, trunk, thigh, shin and ankle height add up to
// 1, and the last three give the stated hip height, 0.225 + 0.215 + 0.04 = 0.48. The view points
// at static storage and may be kept for the whole run.
inline constexpr std::string_view kAccuracyNotes = R"(
## The figure and the camera

- **Child.** Height drawn per seed from 1.1-1.3 m; segments in fractions of it: head (chin to crown)
  0.185, neck 0.035, trunk (hip joints to shoulders) 0.30, thigh 0.225, shin 0.215, ankle height 0.04,
  foot 0.15 (heel 0.035 behind the ankle), upper arm 0.165, forearm 0.14, hand 0.075, shoulders
  0.21 wide, hips 0.13. The hip joints sit at 0.48 of the height (an adult's at 0.53), the head is
  about a fifth of it (an adult's an eighth).
- **Kinematics.** A body state is the pelvis position, the yaw (the child's own left turn from facing
  the camera), a backward lie (pi/2 lies on the back), trunk bend and side lean, a nod, and per leg
  hip flexion, abduction, knee and ankle angles, per arm flexion, abduction and elbow. The 33
  landmarks follow from the segments in BlazePose order: eyes, ears and mouth on the head, hands
  on the forearm's line, heel and foot index on the sole. Scripts put the feet on supports (floor,
  stairs, a step) with a two-link leg solution, or set angles and rest the lower sole on the floor;
  flights are parabolas on the feet's lowest point (pointed toes included).
- **Camera.** A pinhole phone camera 4:3 (about 59 x 46 degrees; `portrait` variants 3:4) at 0.7-0.9 m
  (0.3-0.45 m for lying), placed the way a child fills the app's silhouette: 0.66-0.74 of the picture's
  height standing, soles near 0.15; 0.66-0.74 of its width lying across the picture, head to the
  left. Output is what the recogniser receives: x, y normalised, y up; z the depth relative to the hip
  midpoint in the units of x, smaller nearer. Coming toward the camera moves the feet down in the
  picture; facing the camera the ears' z agree, turned sideways the near ear is about 0.06 nearer.
  `keypoints3D` holds metres about the hip midpoint. Sides are named as Sprout's pose stage names
  them: its landmark model sees the body mirrored, so on the back camera's picture "left" is the
  child's right side (x as in the picture); the front camera mirrors the picture once more (x
  flipped), so there the names are the child's own.
- **Noise and visibility.** Gaussian, per landmark and axis, sigma = the jitter times the child's
  height in metres, turned into each axis' units. When more than half the landmarks are outside the
  picture the frame has no pose; the player then hands nothing over, as the camera feed does, and
  the rules go on with the last keypoints.
- **Turns.** "front" faces the camera, "back" turns the back to it, "left" and "right" are the
  child's own left and right turns from facing the camera; with the pose stage's side names the
  four rules read so on both cameras. Each turn starts where the level's sequence leaves the child
  (front, back, left, right, after a calibration that faces the camera), reacts after 0.4-1.2 s,
  turns in 0.6-1.6 s and stops within a few degrees (sigma 5, at most 12).
- **Open loop.** The figure does not hear the cues; a script that reacts to one (switch feet, a
  turn) reacts at the cue's due time plus a child's reaction time.

## What the tables show

Rules that misjudge plainly correct motion (right variants below 100 %):

- **One-leg stands with the knee raised toward the camera** (`one-leg-stand steady` seed 3 at 1 %,
  `wobbly` seeds 3, 10, 23 at 0.5 %; `alternate-stand switch` at 2 %): the foot-up test needs the
  raised ankle above 20 % of the standing shin in the picture. A knee raised in front brings the
  ankle nearer the camera, which moves it down the picture: noise-free the held ratio is 0.28-0.65
  over the `steady` seeds (0.58 and 0.65 for the two that fail) and about 0.7-0.77 for `wobbly`. One
  noisy frame over 0.8 counts as a drop (no hysteresis): it restarts the hold, and three of them fail
  the action.
- **Long jump, jumping early and going back** (`long-jump jump-and-return`, seeds 7, 10, 11 at
  0.5 %, the same noise-free): the landing only counts in a frame with 3 s elapsed; a child who
  jumps at 0.8-1.5 s and walks back to the start line before then is never accepted. `short-jump`
  (0.3-0.5 m) misses now and then (seed 10 noise-free): a 0.3 m jump moves the ankle about 0.5 shin
  down the picture.
- **Jumping a low obstacle toward the camera** (`obstacle jump`, seeds 10, 12, 15 at 0.5 %, the same
  noise-free): over an 8-10 cm obstacle with a few centimetres to spare, the approach lowers the
  ankle in the picture as much as the jump raises it; the rise stays under 0.5 shin.
- **Calibration** (`calibration-stand walk-in`, `fidgety`; `calibration-lying`): every landmark must
  be within 0.1-0.9 on every frame for 3 s. Standing in the silhouette the foot index (the toes,
  nearer the camera) is at 0.12-0.16 (`fidgety` seed 3, 10 cm nearer: 0.099 without noise), lying
  the heels are near 0.9; one noisy frame restarts the hold.
- **Turns to the back or the front** (`turn-back turn`, `turn-reverse-front turn`,
  `turn-reverse-back turn`, seeds 9, 18, 47 at jitter 0): "向前"/"向后" need the ears' depth within
  0.005, i.e. facing within about 4 degrees. Children stopping 5-12 degrees off pass only because the
  noise makes single frames agree (100 % with jitter).

Rules that accept plainly wrong motion (wrong variants below 100 %):

- **Alternate hops** (`alternate-hops too-few`, `two-feet`, `still`: every seed at every jitter, in
  0.2 s): the rule compares the ankles' z with no margin, so noise alone alternates the sign from
  frame to frame and counts hops. Noise-free all three are rejected.
- **Rope skipping at 1-2 % jitter** (`rope beginner`, `gives-up`, `still`): the hop detector's
  threshold (0.1 x shoulder-to-hip height over 5 frames) is about two noise sigmas at 1 %, so a child
  standing still reaches 28 hops in about 45 s.
- **Sit-ups**: a crunch (trunk up 17-26 degrees) counts as a sit-up (on a 3:4 picture the
  threshold corresponds to about 13 degrees, on a 4:3 one to less); sit-ups never fail, so too few,
  or none at all (`still`, `still-portrait`: count 0), end in success when the time is up. The count
  reported with it is right noise-free, but on a landscape picture the "sat up" margin is small:
  lying flat the nose-to-hip height is 0.063 against 0.3 x the nose-to-hip width = 0.082 (the hip
  the rule reads is the far one), so noise counts sit-ups of a child lying still (`still` at 0.5 %:
  43 of 50 reach 10, in about 30 s) and brings the right variants to 10 early (`steady` at 2 %: in
  2.4 s instead of 27 s).
- **Turning left or right halfway** (`turn-left half`, `turn-reverse-left half`: every seed): 45
  degrees already give an ear depth difference of 0.032-0.054 (seeds 1-6), over 0.03. At 2 % jitter
  even standing still passes (`turn-left still` 6 %, `turn-reverse-left still` 4 %).
- **The first forward turn** (`turn-front other-way`): its target ("向前", facing the camera) is
  where the calibration leaves the child, so it succeeds on the first frame whatever the child does.
- **Jumping down and falling** (`jump-down falls`, seeds 2, 3, 4): the landing frame decides; a child
  who tips over 0.05-0.5 s after landing has already succeeded, unless it landed before 2 s.
- **Walking instead of jumping or climbing** (`long-jump walks-forward`, `stairs step-to`,
  `stairs march-in-place`, `obstacle steps-over`): the rules look at one ankle's height, not at how it
  got there.
- **Standing calibration off-centre or stepping out** (`calibration-stand off-centre`, `steps-out`):
  standing, x is not checked at all; a child who steps out of the picture leaves its last keypoints
  in the recogniser, which completes the hold while nobody is there.
- **Noise at 2 %** lets single frames pass most "one frame is enough" rules: stairs `still`,
  heel-to-toe `still` and `wrong-way`, turns `other-way` and `literal`.
)";

}  // namespace motioncorpus
