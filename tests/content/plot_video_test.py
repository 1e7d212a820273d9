#!/usr/bin/env python3
"""The story videos (content/plots/) on a tiny fixture video, with the real tools.

  plot_video_test.py SPROUT_CONTENT_SCRIPT

The fixture (plot_fixture/) is a 240 x 144, 24 fps, 2.5 s video: a red disc moving over a flat
sky and grass, a stacked badge (a yellow square under the disc) growing and turning about its
foot, a cross-fade into a toned (grey) second scene, a fade out, a tune and three sounds. Each
test copies it into a temporary folder, so it can change sources freely.
"""

import json
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = None
FIXTURE = Path(__file__).resolve().parent / "plot_fixture"
VIDEO = "StreamingAssets/Video/Plot/tiny.mp4"
W, H, FPS, SECONDS = 240, 144, 24, 2.5
RED, BLUE, GREEN, YELLOW, WHITE = (240, 32, 32), (48, 128, 240), (48, 192, 64), (240, 224, 32), (255, 255, 255)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format",
                          "-of", "json", str(path)], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def frames(path):
    """Every frame, decoded by ffmpeg, as rgb24 bytes."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    size = W * H * 3
    return [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]


def pixel(frame, x, y):
    i = (y * W + x) * 3
    return tuple(frame[i:i + 3])


def top_level_boxes(path):
    data, pos, kinds = path.read_bytes(), 0, []
    while pos + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if size == 1:
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
        kinds.append(kind.decode("latin-1"))
        if size < 8:
            break
        pos += size
    return kinds


class PlotVideoTest(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="sprout-plot-"))
        self.content = self.tmp / "content"
        shutil.copytree(FIXTURE, self.content)
        self.out = self.tmp / "assets"

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, SCRIPT, *args, "--content", str(self.content),
                               "--out", str(self.out)], capture_output=True, text=True)

    def generate(self):
        done = self.run_tool("generate", "--cache", str(self.tmp / "cache"))
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def edit_script(self, change):
        path = self.content / "plots/tiny.json"
        data = json.loads(path.read_text(encoding="utf-8"))
        change(data["videos"][0])
        path.write_text(json.dumps(data), encoding="utf-8")

    def assertColour(self, frame, x, y, colour, what):
        got = pixel(frame, x, y)
        self.assertTrue(all(abs(a - b) <= 40 for a, b in zip(got, colour)),
                        f"{what}: pixel ({x}, {y}) is {got}, not near {colour}")

    def test_the_video_is_h264_and_aac_at_its_size_and_length(self):
        self.generate()
        path = self.out / VIDEO
        info = probe(path)
        video = [s for s in info["streams"] if s["codec_type"] == "video"]
        audio = [s for s in info["streams"] if s["codec_type"] == "audio"]
        self.assertEqual(len(video), 1)
        self.assertEqual(len(audio), 1)
        v, a = video[0], audio[0]
        for name, got, expected in [("codec", v["codec_name"], "h264"), ("pixels", v["pix_fmt"], "yuv420p"),
                                    ("width", v["width"], W), ("height", v["height"], H),
                                    ("frame rate", v["avg_frame_rate"], f"{FPS}/1"),
                                    ("frames", int(v["nb_read_frames"]), round(SECONDS * FPS)),
                                    ("audio codec", a["codec_name"], "aac")]:
            with self.subTest(name):
                self.assertEqual(got, expected)
        with self.subTest("length"):
            self.assertAlmostEqual(float(info["format"]["duration"]), SECONDS, delta=0.1)
        with self.subTest("the index before the data (+faststart)"):
            boxes = top_level_boxes(path)
            self.assertLess(boxes.index("moov"), boxes.index("mdat"), boxes)
        with self.subTest("sound in the soundtrack"):
            pcm = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-f", "s16le", "-ac", "1",
                                  "-ar", "22050", "-"], check=True, capture_output=True).stdout
            samples = struct.unpack(f"<{len(pcm) // 2}h", pcm[:len(pcm) // 2 * 2])
            self.assertAlmostEqual(len(samples) / 22050, SECONDS, delta=0.15)
            rms = (sum(s * s for s in samples) / len(samples)) ** 0.5 / 32768
            self.assertGreater(rms, 0.01, "silent")
            self.assertLess(rms, 0.5, "too loud for a child's ears")

    def test_the_frames_show_the_layers_where_their_keys_put_them(self):
        self.generate()
        f = frames(self.out / VIDEO)
        self.assertEqual(len(f), round(SECONDS * FPS))
        cases = [
            ("the disc starts at its first key", 0, [((40, 50), RED), ((120, 50), BLUE), ((200, 50), BLUE)]),
            ("a quarter through an in-out ease is an eighth of the way", 6, [((56, 50), RED), ((86, 50), BLUE)]),
            ("half way through an in-out ease is half way", 12, [((120, 50), RED), ((40, 50), BLUE), ((200, 50), BLUE)]),
            ("the disc ends at its last key", 24, [((200, 50), RED), ((120, 50), BLUE)]),
            ("the badge is not there before its window", 6, [((120, 110), GREEN), ((120, 95), BLUE)]),
            ("the badge, grown, stands on its anchor (foot at y 140)", 27,
             [((120, 110), RED), ((95, 85), YELLOW), ((145, 135), YELLOW), ((120, 137), YELLOW),
              ((120, 143), GREEN), ((120, 72), BLUE), ((84, 110), GREEN)]),
            ("turned 20 degrees clockwise about its foot", 33,
             [((120, 137), YELLOW), ((121, 111), RED), ((155, 100), YELLOW), ((95, 82), BLUE), ((90, 138), GREEN)]),
            ("the second scene: a toned background and the disc at 1.5 times", 48,
             [((120, 72), RED), ((120, 99), RED), ((120, 106), None), ((10, 10), None)]),
        ]
        for name, index, points in cases:
            with self.subTest(name):
                for (x, y), colour in points:
                    if colour is None:  # grey: the tone took the colour away
                        r, g, b = pixel(f[index], x, y)
                        self.assertLess(max(r, g, b) - min(r, g, b), 16, f"({x}, {y}) is {(r, g, b)}, not grey")
                        self.assertTrue(25 < r < 80, f"({x}, {y}) is {(r, g, b)}, not the toned sky")
                    else:
                        self.assertColour(f[index], x, y, colour, name)
        with self.subTest("the cross-fade mixes both scenes"):
            r, g, b = pixel(f[42], 10, 10)  # 1.75 s: half way through the 0.5 s fade at 1.5 s
            self.assertTrue(60 < b < 200 and b - r > 30, (r, g, b))
        with self.subTest("the fade out darkens the last frame"):
            self.assertLess(sum(f[-1]), sum(f[48]) * 0.5)

    def test_a_second_run_makes_nothing_and_a_changed_source_remakes_the_video(self):
        self.assertIn("1 generated assets: 1 generated, 0 cached", self.generate())
        video = self.out / VIDEO
        kept = video.read_bytes()
        self.assertIn(": 0 generated, 1 cached", self.generate())
        self.assertEqual(video.read_bytes(), kept)

        def recolour(name, old, new):
            path = self.content / "plots" / name
            path.write_text(path.read_text().replace(old, new))

        cases = [
            ("a layer's SVG", lambda: recolour("dot.svg", "#F02020", "#FFFFFF"),
             lambda f: self.assertColour(f[0], 40, 50, WHITE, "the recoloured disc")),
            ("a stacked part's SVG", lambda: recolour("halo.svg", "#F0E020", "#FFFFFF"),
             lambda f: self.assertColour(f[27], 95, 85, WHITE, "the recoloured square")),
            ("a key in the script", lambda: self.edit_script(
                lambda v: v["scenes"][0]["show"][1]["keys"][0].update(y=30)),
             lambda f: self.assertColour(f[0], 200 - 160, 30, WHITE, "the disc moved up")),
            ("the first choice of a layer's pictures appears", lambda: (self.content / "plots/not-drawn-yet.svg")
             .write_text('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">'
                         '<rect width="40" height="40" fill="#F0E020"/></svg>'),
             lambda f: (self.assertColour(f[0], 40, 30, YELLOW, "the disc's first choice"),
                        self.assertColour(f[0], 20, 130, YELLOW, "the optional layer, now drawn"))),
        ]
        for name, change, look in cases:
            with self.subTest(source=name):
                before = video.read_bytes()
                change()
                self.assertIn(": 1 generated, 0 cached", self.generate())
                self.assertNotEqual(video.read_bytes(), before)
                look(frames(video))
                self.assertIn(": 0 generated, 1 cached", self.generate())

    def test_the_check_names_a_missing_video(self):
        self.generate()
        done = self.run_tool("check")
        self.assertEqual(done.returncode, 0, done.stderr)
        cases = [
            ("the video is not in the tree", lambda: (self.out / VIDEO).unlink(), [f"'{VIDEO}'"]),
            ("the table names a video no script makes", lambda: (self.content / "tables/PlotConfig.json").write_text(
                '[{"Id": 1, "VideoPath": "Video/Plot/tiny"}, {"Id": 2, "VideoPath": "Video/Plot/none"}]'),
             ["'StreamingAssets/Video/Plot/none.mp4'", "PlotConfig.VideoPath (row 2)"]),
        ]
        for name, change, expected in cases:
            with self.subTest(fault=name):
                change()
                done = self.run_tool("check")
                self.assertEqual(done.returncode, 1)
                for text in expected:
                    self.assertIn(text, done.stderr)

    def test_a_broken_script_fails_with_its_place(self):
        def show(k, **change):
            return lambda v: v["scenes"][0]["show"][k].update(change)

        cases = [
            ("a layer that is not in layers", show(1, layer="nope"), ["videos[0]", "scenes[0].show[1]", "'nope'"]),
            ("an unknown easing", lambda v: v["scenes"][0]["show"][1]["keys"][1].update(ease="bounce"),
             ["scenes[0].show[1]", "ease 'bounce'"]),
            ("a key without its time", lambda v: v["scenes"][0]["show"][1]["keys"][1].pop("t"),
             ["scenes[0].show[1]", "needs 't'"]),
            ("opacity that comes back", show(2, keys=[{"t": 0.5, "opacity": 1}, {"t": 0.7, "opacity": 0},
                                                      {"t": 0.9, "opacity": 1}]),
             ["scenes[0].show[2]", "fades in at most once"]),
            ("a window outside its scene", show(2, to=9), ["scenes[0].show[2]", "outside the scene"]),
            ("a picture that is nowhere", lambda v: v["layers"]["field"].update(source="gone.svg"),
             ["videos[0]", "'field'", "gone.svg"]),
            ("a sound of no kind", lambda v: v["sounds"][0].pop("say"), ["videos[0]", "sounds[0]"]),
            ("a tune note that is no note", lambda v: v["music"].update(tracks=["C5/0.5 H9/0.5"]),
             ["videos[0]", "'H9'"]),
        ]
        pristine = self.tmp / "pristine"
        shutil.copytree(self.content, pristine)
        for name, change, expected in cases:
            with self.subTest(fault=name):
                shutil.rmtree(self.content)
                shutil.copytree(pristine, self.content)
                self.edit_script(change)
                done = self.run_tool("generate", "--cache", str(self.tmp / "cache"))
                self.assertEqual(done.returncode, 1, done.stdout)
                for text in expected:
                    self.assertIn(text, done.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
