#!/usr/bin/env python3
"""The content generator and checks on the small fixture content in fixture/, with the real tools.

  content_pipeline_test.py SPROUT_CONTENT_SCRIPT

Each test copies the fixture into a temporary folder, so it can change sources freely.
"""

import json
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

SCRIPT = None
FIXTURE = Path(__file__).resolve().parent / "fixture"
OUTPUTS = 17  # the fixture's pictures, voice clips (three languages each) and sounds


def decode_png(path):
    """(width, height) after inflating every row: a truncated or corrupt file raises."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"{path}: bad CRC in {kind}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    rows = zlib.decompress(idat)
    if len(rows) != height * (1 + (width * channels * depth + 7) // 8):
        raise ValueError(f"{path}: {len(rows)} bytes of rows for {width} x {height}")
    return width, height


def decode_samples(path):
    pcm = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-f", "s16le",
                          "-ac", "1", "-ar", "22050", "-"], check=True, capture_output=True).stdout
    return struct.unpack(f"<{len(pcm) // 2}h", pcm[:len(pcm) // 2 * 2])


def rms_of(samples):
    return (sum(s * s for s in samples) / len(samples)) ** 0.5 / 32768 if samples else 0.0


def decode_mp3(path):
    """(seconds, RMS of the samples in 0..1) decoded by ffmpeg."""
    samples = decode_samples(path)
    return len(samples) / 22050, rms_of(samples)


class ContentPipelineTest(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="sprout-content-"))
        self.content = self.tmp / "content"
        shutil.copytree(FIXTURE, self.content)
        self.out = self.tmp / "assets"
        self.code = self.tmp / "src"
        self.code.mkdir()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def generate(self, cache="cache"):
        done = self.run_generate(cache)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def check(self):
        return subprocess.run([sys.executable, SCRIPT, "check", "--content", str(self.content),
                               "--out", str(self.out), "--source", str(self.code)],
                              capture_output=True, text=True)

    def run_generate(self, cache="cache"):
        return subprocess.run([sys.executable, SCRIPT, "generate", "--content", str(self.content),
                               "--out", str(self.out), "--cache", str(self.tmp / cache)],
                              capture_output=True, text=True)

    def assert_faults(self, cases, run):
        """Each (name, change, expected): change() on a fresh copy of the content as it is now
        makes run() fail with every expected text in its errors."""
        pristine = Path(tempfile.mkdtemp(prefix="pristine-", dir=self.tmp))
        shutil.rmtree(pristine)
        shutil.copytree(self.content, pristine)
        for name, change, expected in cases:
            with self.subTest(fault=name):
                shutil.rmtree(self.content)
                shutil.copytree(pristine, self.content)
                for f in self.code.iterdir():
                    f.unlink()
                change()
                done = run()
                self.assertEqual(done.returncode, 1, done.stdout)
                for text in expected:
                    self.assertIn(text, done.stderr)

    def edit_json(self, relative, change):
        path = self.content / relative
        data = json.loads(path.read_text(encoding="utf-8"))
        change(data)
        path.write_text(json.dumps(data, ensure_ascii=False), encoding="utf-8")

    def test_pictures_decode_at_the_manifest_size_or_the_svg_size(self):
        self.generate()
        for address, size in [("Art/own-size.png", (40, 20)), ("Art/sized.png", (30, 12)),
                              ("Art/square.png", (16, 16))]:
            with self.subTest(address=address):
                self.assertEqual(decode_png(self.out / address), size)

    def test_voices_and_sounds_decode_with_sound_in_them(self):
        self.generate()
        for address in ["Voice/sc/hello.mp3", "Voice/tw/hello.mp3", "Voice/en/hello.mp3",
                        "Voice/sc/start.mp3", "Voice/tw/start.mp3", "Voice/en/start.mp3",
                        "Voice/sc/guide_0.mp3", "Voice/tw/guide_0.mp3", "Voice/en/guide_0.mp3",
                        "Voice/sc/guide_1.mp3", "Voice/tw/guide_1.mp3", "Voice/en/guide_1.mp3",
                        "Sound/click.mp3", "Music/tune.mp3"]:
            with self.subTest(address=address):
                seconds, rms = decode_mp3(self.out / address)
                self.assertGreater(seconds, 0.05)
                self.assertGreater(rms, 0.005, "silent")
                self.assertLess(rms, 0.5, "too loud for a child's ears")

    def test_the_three_languages_are_three_different_voices(self):
        self.generate()
        clips = {(self.out / f"Voice/{code}/hello.mp3").read_bytes() for code in ("sc", "tw", "en")}
        self.assertEqual(len(clips), 3)

    def test_each_piece_of_a_term_is_a_clip_a_language_speaking_only_that_piece(self):
        # Guide/1 is "…;…" in each language: parts 0 and 1 are six clips, none alike.
        self.generate()
        pieces = {(code, part): (self.out / f"Voice/{code}/guide_{part}.mp3").read_bytes()
                  for code in ("sc", "tw", "en") for part in (0, 1)}
        self.assertEqual(len(set(pieces.values())), 6)
        # The same addresses voiced from the pieces' own texts, with a cache of their own, are the
        # same clips: the part speaks its piece, not the whole text.
        terms = json.loads((self.content / "localization/terms.json").read_text(encoding="utf-8"))
        texts = terms["Guide/1"]

        def as_lines(d):
            for entry in d["voices"]:
                if "part" in entry:
                    entry["lines"] = {code: texts[lang].split(";")[entry["part"]]
                                      for code, lang in (("sc", "zh"), ("tw", "zh-HK"), ("en", "en"))}
                    del entry["term"], entry["part"]

        self.edit_json("voices/lines.json", as_lines)
        self.assertIn(f"{OUTPUTS} generated, 0 cached", self.generate(cache="cache-lines"))
        for (code, part), clip in pieces.items():
            with self.subTest(clip=f"{code} piece {part}"):
                self.assertEqual((self.out / f"Voice/{code}/guide_{part}.mp3").read_bytes(), clip)

    def test_a_separator_splits_a_term_at_that_mark_only(self):
        # A question's answers are one term joined by "|"; a ";" inside an answer stays in it.
        answers = {"zh": "好的;谢谢|不要", "zh-HK": "好呀;多謝|唔要", "en": "Yes; thank you|No"}
        cases = [(0, {"sc": "好的;谢谢", "tw": "好呀;多謝", "en": "Yes; thank you"}),
                 (1, {"sc": "不要", "tw": "唔要", "en": "No"})]
        self.edit_json("localization/terms.json", lambda d: d.update({"Answers/1": answers}))
        self.edit_json("voices/lines.json", lambda d: d["voices"].extend(
            [{"address": f"Voice/{{lang}}/answer_{k}.mp3", "term": "Answers/1", "part": k, "separator": "|"}
             for k, _ in cases]
            + [{"address": f"Voice/{{lang}}/answer_{k}_lines.mp3", "lines": lines} for k, lines in cases]))
        self.generate()
        for k, _ in cases:
            for code in ("sc", "tw", "en"):
                with self.subTest(part=k, lang=code):
                    self.assertEqual((self.out / f"Voice/{code}/answer_{k}.mp3").read_bytes(),
                                     (self.out / f"Voice/{code}/answer_{k}_lines.mp3").read_bytes())
        faults = [
            ("an empty separator", {"separator": ""}, None, ["voices[4]", "separator needs"]),
            ("a separator that is not text", {"separator": 1}, None, ["voices[4]", "separator needs"]),
            ("a piece count that differs at the separator", {}, {"en": "Yes|No|Maybe"},
             ["'Answers/1'", "number of '|' pieces", "3 in en"]),
        ]
        def change(entry, texts):
            self.edit_json("voices/lines.json", lambda d: d["voices"][4].update(entry))
            if texts:
                self.edit_json("localization/terms.json", lambda d: d["Answers/1"].update(texts))
        self.assert_faults([(name, lambda e=entry, t=texts: change(e, t), expected)
                            for name, entry, texts, expected in faults], self.run_generate)

    def test_a_clip_with_a_length_is_its_word_then_silence_at_its_own_address_a_language(self):
        # A digit: each language at an address of its own, English in another espeak voice, every
        # clip exactly its length, the word at once and the end silent.
        base = "Audio/Digits/"
        entry = {"lines": {"sc": "七", "tw": "七", "en": "seven"}, "speed": 130, "length": 0.75,
                 "addresses": {"sc": base + "7.mp3", "tw": base + "tw_7.mp3", "en": base + "en_7.mp3"},
                 "espeak": {"en": "en-us"}}
        plain = dict(entry, addresses={"sc": base + "p7.mp3", "tw": base + "tw_p7.mp3", "en": base + "en_p7.mp3"})
        del plain["length"]
        self.edit_json("voices/lines.json", lambda d: d["voices"].extend([entry, plain]))
        self.generate()
        for name in ("7", "tw_7", "en_7"):
            with self.subTest(clip=name):
                samples = decode_samples(self.out / f"{base}{name}.mp3")
                self.assertAlmostEqual(len(samples) / 22050, 0.75, delta=0.01)
                self.assertGreater(rms_of(samples[:int(0.05 * 22050)]), 0.01, "the word does not start at once")
                self.assertLess(rms_of(samples[-int(0.1 * 22050):]), 0.001, "the end is not silent")
                peak = max(abs(v) for v in samples) / 32768
                self.assertTrue(0.5 < peak < 0.9, f"peak {peak:.2f}")
                untrimmed = decode_samples(self.out / f"{base}{name.replace('7', 'p7')}.mp3")
                self.assertGreater(len(untrimmed), len(samples), "espeak's own silences were kept")
        en_us = (self.out / f"{base}en_7.mp3").read_bytes()
        self.edit_json("voices/lines.json", lambda d: d["voices"][4].pop("espeak"))
        self.generate()
        self.assertNotEqual((self.out / f"{base}en_7.mp3").read_bytes(), en_us, "en-us is the en voice")

        faults = [
            ("a length the word does not fit in", {"length": 0.2}, ["voices[4]", "longer than its length"]),
            ("a length that is no number", {"length": "long"}, ["voices[4]", "length needs seconds"]),
            ("addresses without en", {"addresses": {"sc": "a.mp3", "tw": "b.mp3"}},
             ["voices[4]", "addresses needs one address for each of sc, tw and en"]),
            ("addresses and an address", {"address": "Voice/{lang}/x.mp3"}, ["voices[4]", "addresses needs"]),
            ("an espeak voice for no language", {"espeak": {"fr": "fr"}}, ["voices[4]", "espeak needs"]),
        ]
        self.assert_faults(
            [(name, lambda c=change: self.edit_json("voices/lines.json", lambda d: d["voices"][4].update(c)),
              expected) for name, change, expected in faults],
            lambda: self.run_generate("cache-faults"))

    def test_a_second_run_regenerates_nothing_and_a_changed_source_only_itself(self):
        self.assertIn(f"{OUTPUTS} generated assets: {OUTPUTS} generated, 0 cached", self.generate())
        before = {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()}
        self.assertIn(f"{OUTPUTS} generated assets: 0 generated, {OUTPUTS} cached", self.generate())
        self.assertEqual(before, {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()})

        cases = [
            ("an SVG", lambda: (self.content / "art/square.svg").write_text(
                (self.content / "art/square.svg").read_text().replace("#3366FF", "#33CC66")),
             {"Art/square.png"}),
            ("a voice line", lambda: self.edit_json(
                "voices/lines.json", lambda d: d["voices"][0]["lines"].update(en="Hi there")),
             {"Voice/en/hello.mp3"}),
            ("a term a voice speaks", lambda: self.edit_json(
                "localization/terms.json", lambda d: d["开始"].update({"zh-HK": "開始啦"})),
             {"Voice/tw/start.mp3"}),
            ("one piece of a term", lambda: self.edit_json(
                "localization/terms.json", lambda d: d["Guide/1"].update(zh="点一下耳朵;说完了就点停止")),
             {"Voice/sc/guide_1.mp3"}),
            ("a tune", lambda: self.edit_json(
                "sounds/sounds.json", lambda d: d["sounds"][1].update(volume=0.3)),
             {"Music/tune.mp3"}),
            ("a picture's size", lambda: self.edit_json(
                "art/pictures.json", lambda d: d["pictures"][1].update(width=32)),
             {"Art/sized.png"}),
            ("a sound's effects", lambda: self.edit_json(
                "sounds/sounds.json", lambda d: d["sounds"][0]["synth"].__setitem__(3, "900")),
             {"Sound/click.mp3"}),
        ]
        for name, change, changed in cases:
            with self.subTest(source=name):
                before = {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()}
                change()
                self.assertIn(f": {len(changed)} generated, {OUTPUTS - len(changed)} cached", self.generate())
                after = {p: p.read_bytes() for p in self.out.rglob("*") if p.is_file()}
                differ = {str(p.relative_to(self.out)) for p in after if after[p] != before.get(p)}
                self.assertEqual(differ, changed)

    def test_a_removed_output_comes_back_from_the_cache(self):
        self.generate()
        picture = self.out / "Art/square.png"
        kept = picture.read_bytes()
        picture.unlink()
        self.assertIn(f": 0 generated, {OUTPUTS} cached", self.generate())
        self.assertEqual(picture.read_bytes(), kept)

    def test_the_checks_pass_on_whole_content(self):
        self.generate()
        done = self.check()
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_the_checks_name_every_fault(self):
        def drop_language(d):
            del d["标题"]["en"]

        def empty_language(d):
            d["开始"]["zh-HK"] = ""

        def missing_sprites(d):
            d["components"][0]["sprite"] = "Art/none.png"
            d["children"][2]["components"][0]["sprite"] = "Art/gone.png"

        cases = [
            ("a term without en", lambda: self.edit_json("localization/terms.json", drop_language),
             ["'标题'", "lacks en"]),
            ("a term with an empty zh-HK", lambda: self.edit_json("localization/terms.json", empty_language),
             ["'开始'", "lacks zh-HK"]),
            ("a template text that is no term", lambda: self.edit_json(
                "prefabs/Panel.prefab", lambda d: d["children"][0]["components"][0].update(text="你好")),
             ["'你好'", "Panel.prefab", "not in content/localization"]),
            ("a term the code translates", lambda: (self.code / "Panel.cpp").write_text(
                'auto t = localization.Translate("返回");\n'), ["'返回'", "Panel.cpp"]),
            ("a term registered for the code", lambda: (self.content / "localization/code-terms.txt")
             .write_text("# composed at run time\n关卡1\n"), ["'关卡1'", "code-terms.txt"]),
            ("two missing sprites, both named", lambda: self.edit_json("prefabs/Panel.prefab", missing_sprites),
             ["'Art/none.png'", "'Art/gone.png'", "Panel.prefab:Panel/Start"]),
            ("a table row naming a missing picture", lambda: self.edit_json(
                "tables/LevelConfig.json", lambda d: d.append({"Id": 3, "Picture": "missing"})),
             ["'Art/missing.png'", "LevelConfig.Picture (row 3)"]),
            ("a term with more pieces in one language", lambda: self.edit_json(
                "localization/terms.json", lambda d: d["Guide/1"].update(zh="点一下;耳朵;停止")),
             ["'Guide/1'", "number of ';' pieces", "3 in zh", "2 in en"]),
            ("a voiced piece that is empty", lambda: self.edit_json(
                "localization/terms.json", lambda d: d.update({"Guide/1": {
                    "zh": "点一下耳朵; ", "zh-HK": "㩒一下耳仔;", "en": "Tap the ear;"}})),
             ["voices[3]", "piece 1 of term 'Guide/1' is empty"]),
        ]
        self.generate()
        self.assert_faults(cases, self.check)

    def test_a_broken_manifest_fails_with_its_place(self):
        cases = [
            ("a note that is no note", "sounds/sounds.json",
             lambda d: d["sounds"][1].update(tracks=["C5/0.2 H9/0.1"]), ["sounds[1]", "'H9'"]),
            ("a voice address without {lang}", "voices/lines.json",
             lambda d: d["voices"][0].update(address="Voice/hello.mp3"), ["voices[0]", "{lang}"]),
            ("a picture without its SVG", "art/pictures.json",
             lambda d: d["pictures"][0].update(source="nothing.svg"), ["pictures[0]", "nothing.svg"]),
            ("a part without a term", "voices/lines.json",
             lambda d: d["voices"][2].pop("term"), ["voices[2]", "part needs a term"]),
            ("a part past the term's pieces", "voices/lines.json",
             lambda d: d["voices"][3].update(part=2), ["voices[3]", "piece 2 of term 'Guide/1' is missing"]),
            ("an empty piece", "localization/terms.json",
             lambda d: d["Guide/1"].update({"zh": "点一下耳朵;", "zh-HK": "㩒一下耳仔;", "en": "Tap the ear;"}),
             ["voices[3]", "piece 1 of term 'Guide/1' is empty"]),
            ("a piece count that differs between languages", "localization/terms.json",
             lambda d: d["Guide/1"].update({"zh-HK": "㩒一下;耳仔;停止"}),
             ["'Guide/1'", "number of ';' pieces", "3 in zh-HK"]),
        ]
        self.assert_faults([(name, lambda r=relative, c=change: self.edit_json(r, c), expected)
                            for name, relative, change, expected in cases], self.run_generate)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
