"""Story videos for sprout-content: a small scene script (content/plots/*.json) → one H.264 MP4.

A video is a list of scenes joined by cross-fades. A scene is a background and the layers shown
over it, each moving by keyframes (position, scale, angle, opacity with easings) and wobbles
(shakes, pulses, hops). Every picture is an SVG rendered once to a PNG at the largest size it is
shown at; ffmpeg then moves, turns, scales and fades those few PNGs with time expressions
(overlay, rotate, scale, fade, concat), so no frame is drawn from SVG. The soundtrack is a tune
(notes, as the `tracks` sounds), and timed sounds: espeak-ng non-words, hums and sox effects.
Nothing in a video is language: one file serves zh, zh-HK and en.

The job's recipe is the manifest entry, the text of every SVG it uses and the ffmpeg, x264,
rsvg-convert, espeak-ng and sox versions, so a rebuild with nothing changed makes nothing.
Format: docs/content-pipeline.md ("Story videos"). Standard library only.
"""

import math
import struct
from concurrent.futures import ThreadPoolExecutor

FOLDER = "plots"
EASINGS = ("linear", "in-quad", "out-quad", "in-out-quad", "in-out-sine", "out-back")
PROPS = ("x", "y", "scale", "angle", "opacity")
VIDEO = ["-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "20",
         "-pix_fmt", "yuv420p", "-movflags", "+faststart"]
AUDIO = ["-c:a", "aac", "-b:a", "96k", "-ar", "44100", "-ac", "1"]
WOBBLE_RAMP = 0.4  # seconds a wobble takes to swell in and die away


def video_jobs(content, tool):
    """One tool.Job per entry of "videos" in content/plots/**/*.json."""
    jobs = []
    for m in tool.manifests(content, FOLDER):
        for i, v in enumerate(tool.load_json(m).get("videos", [])):
            where = f"{m}: videos[{i}]"
            try:
                plot = Plot(m.parent, v, tool, where)
            except KeyError as e:
                raise tool.ContentError(f"{where}: needs {e}")
            except (TypeError, ValueError) as e:
                raise tool.ContentError(f"{where}: {e}")
            recipe = ["video", v, plot.source_texts(), versions(tool), VIDEO, AUDIO]
            jobs.append(tool.Job(v["address"], ".mp4", recipe,
                                 lambda out, tmp, plot=plot: plot.make(out, tmp)))
    return jobs


_versions = None


def versions(tool):
    # ffmpeg's libraries and the x264 build (which sprout-content's first version lines miss).
    global _versions
    if _versions is None:
        try:
            lib = tool.run(["ffmpeg", "-hide_banner", "-version"]).decode(errors="replace")
            sei = tool.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            "color=s=16x16:d=0.04", "-c:v", "libx264", "-f", "h264", "-"])
            start = sei.find(b"x264 - core")
            x264 = sei[start:sei.find(b" - ", start + 12)].decode(errors="replace") if start >= 0 else ""
        except (OSError, tool.ContentError):
            lib, x264 = "missing", "missing"
        _versions = [lib, x264]
    return _versions


def num(v):
    """A number for an ffmpeg expression."""
    s = f"{float(v):.6g}"
    return f"({s})" if s.startswith("-") else s


def ease(name, p):
    """The easing as an ffmpeg expression of p (0…1)."""
    return {
        "linear": p,
        "in-quad": f"({p})*({p})",
        "out-quad": f"({p})*(2-({p}))",
        "in-out-quad": f"if(lt({p},0.5),2*({p})*({p}),1-2*(1-({p}))*(1-({p})))",
        "in-out-sine": f"(0.5-0.5*cos(PI*({p})))",
        "out-back": f"(1+2.70158*pow({p}-1,3)+1.70158*pow({p}-1,2))",
    }[name]


def ease_value(name, p):
    return {
        "linear": p, "in-quad": p * p, "out-quad": p * (2 - p),
        "in-out-quad": 2 * p * p if p < 0.5 else 1 - 2 * (1 - p) ** 2,
        "in-out-sine": 0.5 - 0.5 * math.cos(math.pi * p),
        "out-back": 1 + 2.70158 * (p - 1) ** 3 + 1.70158 * (p - 1) ** 2,
    }[name]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Layer:
    """A picture: one SVG (the first of its choices that exists) or a stack of them, centred."""

    def __init__(self, folder, name, entry, where):
        self.name, self.where = name, where
        parts = entry["stack"] if "stack" in entry else [entry]
        self.parts = []  # [(svg path, width or None, height or None)]
        self.missing = False
        for part in parts:
            choices = part["source"] if isinstance(part["source"], list) else [part["source"]]
            found = next(((folder / c).resolve() for c in choices if (folder / c).is_file()), None)
            if found is None:
                if entry.get("optional"):
                    self.missing = True
                    return
                raise ValueError(f"layer {name!r}: none of {choices} exists")
            w, h = part.get("width"), part.get("height")
            self.parts.append((found, None if w is None else float(w), None if h is None else float(h)))
        tone = entry.get("tone", {})
        self.saturation = float(tone.get("saturation", 1))
        self.brightness = float(tone.get("brightness", 1))
        self.scales = set()  # each scale a show needs at its largest: one PNG (set) each
        self.peak_zoom = 1.0  # as a background: the closest close-up
        self.renders = {}  # scale (or "frame") → [png per part]

    def render(self, tmp, run, frame=None):
        """Renders every size it is needed at; frame: as a background, the frame's size."""
        sizes = {"frame": None} if frame else {sc: sc for sc in sorted(self.scales)}
        for key, scale in sizes.items():
            pngs = []
            for k, (svg, w, h) in enumerate(self.parts):
                png = tmp / f"{self.name}_{k}_{key}.png"
                if frame:
                    args = ["-w", str(round(frame[0] * self.peak_zoom)), "-h", str(round(frame[1] * self.peak_zoom))]
                else:
                    args = (["-w", str(max(2, round(w * scale)))] if w else []) + \
                           (["-h", str(max(2, round(h * scale)))] if h else [])
                    if not args:
                        args = ["-z", f"{scale:.6g}"]
                run(["rsvg-convert", *args, "-f", "png", "-o", str(png), str(svg)])
                pngs.append(png)
            self.renders[key] = pngs

    def tone_filters(self):
        s, b = self.saturation, self.brightness
        if s == 1 and b == 1:
            return []
        # Saturation by mixing with the luma, brightness as a gain, in RGB (alpha untouched).
        w = (0.299, 0.587, 0.114)
        m = [[b * ((1 - s) * w[c] + (s if r == c else 0)) for c in range(3)] for r in range(3)]
        names = "rgb"
        return ["colorchannelmixer=" + ":".join(
            f"{names[r]}{names[c]}={m[r][c]:.4f}" for r in range(3) for c in range(3))]


class Show:
    """One layer over one window of a scene: keyframes, wobbles, anchor."""

    def __init__(self, entry, scene_length, frame, where):
        self.layer = entry["layer"]
        self.start = float(entry.get("from", 0))
        self.end = float(entry.get("to", scene_length))
        if not 0 <= self.start < self.end <= scene_length + 1e-9:
            raise ValueError(f"from {self.start} / to {self.end} outside the scene's 0…{scene_length}")
        ax, ay = entry.get("anchor", [0.5, 0.5])
        self.anchor = (float(ax), float(ay))
        defaults = {"x": frame[0] / 2, "y": frame[1] / 2, "scale": 1, "angle": 0, "opacity": 1}
        self.tracks = {}
        last = -math.inf
        for k, key in enumerate(entry.get("keys", [])):
            t = float(key["t"])
            if t < last:
                raise ValueError(f"keys[{k}]: t {t} comes before the key above it")
            last = t
            name = key.get("ease", "in-out-quad")
            if name not in EASINGS:
                raise ValueError(f"keys[{k}]: ease {name!r} is not one of {', '.join(EASINGS)}")
            unknown = set(key) - set(PROPS) - {"t", "ease"}
            if unknown:
                raise ValueError(f"keys[{k}]: unknown {sorted(unknown)}")
            for p in PROPS:
                if p in key:
                    self.tracks.setdefault(p, []).append((t, float(key[p]), name))
        for p in PROPS:
            self.tracks.setdefault(p, [(0.0, float(defaults[p]), "linear")])
        self.wobbles = []
        for k, w in enumerate(entry.get("wobble", [])):
            unknown = set(w) - {"from", "to", "hz", "x", "y", "angle", "scale", "hop"}
            if unknown:
                raise ValueError(f"wobble[{k}]: unknown {sorted(unknown)}")
            self.wobbles.append({"from": float(w.get("from", self.start)), "to": float(w.get("to", self.end)),
                                 "hz": float(w.get("hz", 1)), **{p: float(w.get(p, 0))
                                                                  for p in ("x", "y", "angle", "scale", "hop")}})
        self.check_opacity()

    def check_opacity(self):
        values = [v for _, v, _ in self.tracks["opacity"]]
        if not all(0 <= v <= 1 for v in values):
            raise ValueError("opacity goes from 0 to 1")
        peak = max(values)
        if any(v not in (0, peak) for v in values):
            raise ValueError("opacity keys are 0 or one level (the layer's highest)")
        runs = [v for i, v in enumerate(values) if i == 0 or v != values[i - 1]]
        if runs not in ([peak], [0, peak], [peak, 0], [0, peak, 0]) or peak == 0:
            raise ValueError("opacity fades in at most once and out at most once in a show")
        self.peak = peak

    # -- the same curves, as numbers (render sizes) and as ffmpeg expressions (per frame) --

    def value(self, prop, t):
        keys = self.tracks[prop]
        v = keys[0][1]
        for (t0, v0, _), (t1, v1, name) in zip(keys, keys[1:]):
            if t >= t1:
                v = v1
            elif t > t0:
                v = v0 + (v1 - v0) * ease_value(name, (t - t0) / (t1 - t0))
                break
            else:
                break
        for w in self.wobbles:
            env = max(0.0, min(1.0, min(t - w["from"], w["to"] - t) / WOBBLE_RAMP))
            if prop in ("angle", "scale", "x", "y"):
                v += w[prop] * math.sin(2 * math.pi * w["hz"] * (t - w["from"])) * env
            if prop == "y":
                v -= w["hop"] * abs(math.sin(math.pi * w["hz"] * (t - w["from"]))) * env
        return v

    def expr(self, prop):
        keys = self.tracks[prop]
        e = num(keys[-1][1])
        for (t0, v0, _), (t1, v1, name) in reversed(list(zip(keys, keys[1:]))):
            if t1 <= t0 or v0 == v1:
                seg = num(v0)
            else:
                p = f"clip((t-{num(t0)})/{num(t1 - t0)},0,1)"
                seg = f"{num(v0)}+{num(v1 - v0)}*{ease(name, p)}"
            e = f"if(lt(t,{num(t1)}),{seg},{e})"
        for w in self.wobbles:
            env = f"clip(min(t-{num(w['from'])},{num(w['to'])}-t)/{WOBBLE_RAMP},0,1)"
            if prop in ("angle", "scale", "x", "y") and w[prop]:
                e += f"+{num(w[prop])}*sin(2*PI*{num(w['hz'])}*(t-{num(w['from'])}))*{env}"
            if prop == "y" and w["hop"]:
                e += f"-{num(w['hop'])}*abs(sin(PI*{num(w['hz'])}*(t-{num(w['from'])})))*{env}"
        return e

    def still(self, scene_length):
        """Shown the whole scene without any change: it can be drawn into the background."""
        return self.start <= 0 and self.end >= scene_length - 1e-9 and self.tracks["angle"][0][1] == 0 \
            and not any(self.varies(p) for p in PROPS)

    def varies(self, prop):
        return len({v for _, v, _ in self.tracks[prop]}) > 1 or any(w[prop] for w in self.wobbles) \
            or (prop == "y" and any(w["hop"] for w in self.wobbles))

    def samples(self, prop, fps):
        n = max(1, round((self.end - self.start) * fps))
        return [self.value(prop, self.start + i / fps) for i in range(n + 1)]


class Plot:
    def __init__(self, folder, entry, tool, where):
        self.tool, self.where = tool, where
        if "address" not in entry or "scenes" not in entry:
            raise ValueError("a video needs address and scenes")
        self.frame = tuple(int(v) for v in entry.get("size", [2400, 1440]))
        if self.frame[0] % 2 or self.frame[1] % 2:
            raise ValueError(f"size {self.frame} must be even (yuv420p)")
        self.fps = int(entry.get("fps", 25))
        self.layers = {name: Layer(folder, name, s, where) for name, s in entry.get("layers", {}).items()}
        self.scenes = []
        for n, sc in enumerate(entry["scenes"]):
            here = f"scenes[{n}]"
            if "length" not in sc:
                raise ValueError(f"{here}: needs length")
            length = float(sc["length"])
            bg = sc.get("background")
            if bg not in self.layers or self.layers[bg].missing:
                raise ValueError(f"{here}: background {bg!r} is not a layer")
            # A close-up: the background zoomed about a point of the frame (cropped once, still).
            zoom = float(sc.get("zoom", 1))
            cx, cy = (float(v) for v in sc.get("center", [self.frame[0] / 2, self.frame[1] / 2]))
            if zoom < 1:
                raise ValueError(f"{here}: zoom {zoom} is below 1")
            self.layers[bg].peak_zoom = max(self.layers[bg].peak_zoom, zoom)
            shows = []
            for k, s in enumerate(sc.get("show", [])):
                try:
                    if s.get("layer") not in self.layers:
                        raise ValueError(f"layer {s.get('layer')!r} is not in layers")
                    if self.layers[s["layer"]].missing:
                        continue
                    shows.append(Show(s, length, self.frame, here))
                except ValueError as e:
                    raise ValueError(f"{here}.show[{k}]: {e}") from None
                except KeyError as e:
                    raise ValueError(f"{here}.show[{k}]: needs {e}") from None
            fade = float(sc.get("fade", 0)) if n else 0.0
            if not 0 <= fade < length:
                raise ValueError(f"{here}: fade {fade} must be shorter than the scene")
            self.scenes.append({"length": length, "background": bg, "shows": shows, "fade": fade,
                                "zoom": zoom, "center": (cx, cy)})
        self.fade_in = float(entry.get("fade_in", 0))
        self.fade_out = float(entry.get("fade_out", 0))
        self.duration = sum(s["length"] for s in self.scenes) - sum(s["fade"] for s in self.scenes)
        self.music = entry.get("music")
        self.music_tracks = [tool.track_notes(t, f"{where}: music") for t in self.music["tracks"]] \
            if self.music else []
        self.sounds = entry.get("sounds", [])
        for k, s in enumerate(self.sounds):
            if "at" not in s or sum(x in s for x in ("say", "hum", "synth")) != 1:
                raise ValueError(f"sounds[{k}]: needs at and one of say, hum or synth")
            if "hum" in s:
                hum_notes(s["hum"], tool, f"{where}: sounds[{k}]")
        for sc in self.scenes:
            for s in sc["shows"]:
                # Drawn at its largest, so it is only ever scaled down, and not at all when still.
                s.render_scale = max(1e-3, round(max(s.samples("scale", self.fps)), 4))
                self.layers[s.layer].scales.add(s.render_scale)

    def source_texts(self):
        texts = {}
        for layer in self.layers.values():
            for svg, _, _ in layer.parts:
                texts[layer.name + ":" + svg.name] = svg.read_text(encoding="utf-8")
        return texts

    # -- making it --

    def make(self, out, tmp):
        run = self.tool.run
        backgrounds = {sc["background"] for sc in self.scenes}
        used = backgrounds | {s.layer for sc in self.scenes for s in sc["shows"]}
        with ThreadPoolExecutor(max_workers=4) as pool:
            done = [pool.submit(self.layers[n].render, tmp, run, self.frame) for n in sorted(backgrounds)]
            done += [pool.submit(self.layers[n].render, tmp, run) for n in sorted(used)]
            wav = pool.submit(self.soundtrack, tmp)
            for d in done:
                d.result()
            wav = wav.result()
        inputs, graph = self.graph()
        script = tmp / "graph.txt"
        script.write_text(graph, encoding="utf-8")
        cmd = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", str(wav)]
        for png in inputs:
            cmd += ["-framerate", str(self.fps), "-i", str(png)]
        run(cmd + ["-filter_complex_script", str(script), "-map", "[video]", "-map", "0:a",
                   *VIDEO, "-r", str(self.fps), *AUDIO, "-t", f"{self.duration:.3f}",
                   "-map_metadata", "-1", "-f", "mp4", str(out)])

    def graph(self):
        inputs, chains = [], []

        def source(png):
            inputs.append(png)
            return f"[{len(inputs)}:v]"

        fps = self.fps
        streams = []
        for n, sc in enumerate(self.scenes):
            frames = round(sc["length"] * fps)
            bg = self.layers[sc["background"]]
            base = f"s{n}"
            chains.append(f"{source(bg.renders['frame'][0])}" + ",".join(
                ["format=rgba", *bg.tone_filters(), *self.close_up(sc, bg), "format=yuv420p"]) + f"[{base}]")
            # The still layers at the bottom of the scene are drawn into its background once.
            flat = 0
            while flat < len(sc["shows"]) and sc["shows"][flat].still(sc["length"]):
                s = sc["shows"][flat]
                label = f"s{n}l{flat}"
                chains.append(self.layer_chain(s, source, label, still=True))
                x, y = self.position(s)
                chains.append(f"[{base}][{label}]overlay=x='{x}':y='{y}'[{base}f{flat}]")
                base = f"{base}f{flat}"
                flat += 1
            chains.append(f"[{base}]loop=loop={frames - 1}:size=1:start=0,settb=1/{fps},setpts=N[{base}r]")
            base = f"{base}r"
            for k, s in enumerate(sc["shows"][flat:], flat):
                label = f"s{n}l{k}"
                chains.append(self.layer_chain(s, source, label))
                x, y = self.position(s)
                chains.append(f"[{base}][{label}]overlay=x='{x}':y='{y}':eof_action=pass[{base}o{k}]")
                base = f"{base}o{k}"
            streams.append(base)
        # Cross-fades: the next scene's first frames, fading in, drawn over the last frames of the
        # scene before, inside that scene's stream; then the scenes end to end. (xfade costs seconds
        # even outside its fades; splitting the whole video so far would queue its frames.)
        parts, heads = [None] * len(streams), {}
        for n in reversed(range(len(streams))):
            label = streams[n]
            frames = round(self.scenes[n]["length"] * fps)
            if n + 1 in heads:
                fade = round(self.scenes[n + 1]["fade"] * fps)
                chains += [f"[{heads[n + 1]}]setpts=PTS+{frames - fade}[h{n + 1}at]",
                           f"[{label}][h{n + 1}at]overlay=eof_action=pass[x{n}]"]
                label = f"x{n}"
            fade = round(self.scenes[n]["fade"] * fps) if n else 0
            if fade:
                chains += [f"[{label}]split[p{n}a][p{n}b]",
                           f"[p{n}a]trim=end_frame={fade},format=yuva420p,fade=t=in:start_frame=0"
                           f":nb_frames={fade}:alpha=1[h{n}]",
                           f"[p{n}b]trim=start_frame={fade},setpts=PTS-STARTPTS[r{n}]"]
                heads[n], label = f"h{n}", f"r{n}"
            parts[n] = label
        if len(parts) > 1:
            chains.append("".join(f"[{p}]" for p in parts) + f"concat=n={len(parts)}:v=1:a=0[joined]")
            joined = "joined"
        else:
            joined = parts[0]
        last = []
        if self.fade_in:
            last.append(f"fade=t=in:st=0:d={num(self.fade_in)}")
        if self.fade_out:
            last.append(f"fade=t=out:st={num(self.duration - self.fade_out)}:d={num(self.fade_out)}")
        chains.append(f"[{joined}]" + ",".join(last + ["format=yuv420p"]) + "[video]")
        return inputs, ";\n".join(chains) + "\n"

    def close_up(self, sc, bg):
        (fw, fh), z = self.frame, bg.peak_zoom
        if sc["zoom"] == z == 1:
            return []
        w, h = fw * z / sc["zoom"], fh * z / sc["zoom"]
        x = min(max(sc["center"][0] * z - w / 2, 0), fw * z - w)
        y = min(max(sc["center"][1] * z - h / 2, 0), fh * z - h)
        crop = f"crop={round(w)}:{round(h)}:{round(x)}:{round(y)}"
        return [crop] if sc["zoom"] == z else [crop, f"scale={fw}:{fh}"]

    @staticmethod
    def turns(s):
        return s.varies("angle") or s.tracks["angle"][0][1] != 0

    def still_size(self, s):
        """The show's picture before it is turned or scaled per frame: its render (a stack's largest)."""
        sizes = [png_size(p) for p in self.layers[s.layer].renders[s.render_scale]]
        return max(a for a, _ in sizes), max(b for _, b in sizes)

    def position(self, s):
        """overlay's x and y: the anchor at the show's point, also while it turns and scales."""
        x, y = s.expr("x"), s.expr("y")
        ax, ay = s.anchor
        if not self.turns(s):
            return f"{x}-{num(ax)}*overlay_w", f"{y}-{num(ay)}*overlay_h"
        # Turned about its middle (rotate), then moved so that the anchor stays at the point:
        # middle = point - f * R(a) * (anchor - middle), f the per-frame scale.
        w, h = self.still_size(s)
        vx, vy = (ax - 0.5) * w, (ay - 0.5) * h
        a = f"(({s.expr('angle')})*PI/180)"
        f = f"(({s.expr('scale')})/{num(s.render_scale)})" if s.varies("scale") else "1"
        rx = f"({num(vx)}*cos{a}-{num(vy)}*sin{a})" if vx else f"(-{num(vy)}*sin{a})"
        ry = f"({num(vx)}*sin{a}+{num(vy)}*cos{a})" if vx else f"({num(vy)}*cos{a})"
        return f"{x}-{f}*{rx}-overlay_w/2", f"{y}-{f}*{ry}-overlay_h/2"

    def layer_chain(self, s, source, label, still=False):
        layer, fps = self.layers[s.layer], self.fps
        pngs = layer.renders[s.render_scale]
        first = round(s.start * fps)
        frames = max(1, round(s.end * fps) - first)
        chain = []
        # Still work, once, before the frame is repeated: stack, tone, level.
        if len(pngs) == 1:
            head = source(pngs[0])
        else:
            w, h = self.still_size(s)
            head = f"[{label}stack]"
            prev = f"{source(pngs[0])}format=rgba,pad={w}:{h}:(ow-iw)/2:(oh-ih)/2:color=black@0"
            for i, png in enumerate(pngs[1:]):
                nxt = f"[{label}st{i}]"
                chain.append(f"{prev}{nxt}")
                prev = f"{nxt}{source(png)}overlay=(W-w)/2:(H-h)/2:format=rgb"
            chain.append(f"{prev},format=rgba{head}")
        steps = ["format=rgba", *layer.tone_filters()]
        if s.peak < 1:
            steps.append(f"colorchannelmixer=aa={s.peak:.4f}")
        turns, moving_scale = self.turns(s), s.varies("scale")
        if not turns and not moving_scale:
            steps.append("format=yuva420p")  # converted once, not every frame
        if not still:
            # Whole frame numbers as times (N/fps/TB in floating point can round two frames together).
            steps += [f"loop=loop={frames - 1}:size=1:start=0", f"settb=1/{fps}", f"setpts=N+{first}"]
        if turns:
            w, h = self.still_size(s)
            angles = [math.radians(a) for a in s.samples("angle", fps)]
            box_w = max(abs(w * math.cos(a)) + abs(h * math.sin(a)) for a in angles)
            box_h = max(abs(w * math.sin(a)) + abs(h * math.cos(a)) for a in angles)
            # Only turned while its angle is not 0: the rest of the time the frame passes as it is.
            # (Not before a per-frame scale: ffmpeg 5.1's scale then loses the turn.)
            turning = [i for i, a in enumerate(angles) if abs(a) > 1e-6]
            window = "" if len(turning) == len(angles) or moving_scale else \
                f":enable='between(t,{num(s.start + (turning[0] - 1) / fps)},{num(s.start + (turning[-1] + 1) / fps)})'"
            steps.append(f"rotate=a='({s.expr('angle')})*PI/180':ow={math.ceil(box_w / 2) * 2 + 2}"
                         f":oh={math.ceil(box_h / 2) * 2 + 2}:c=none{window}")
        if moving_scale:
            f = f"({s.expr('scale')})/{num(s.render_scale)}"
            steps.append(f"scale=w='max(2,trunc(iw*{f}/2)*2)':h='max(2,trunc(ih*{f}/2)*2)':eval=frame:flags=bilinear")
        chain.append(f"{head}" + ",".join(steps + self.opacity_fades(s)) + f"[{label}]")
        return ";\n".join(chain)

    @staticmethod
    def opacity_fades(s):
        keys = s.tracks["opacity"]
        fades = []
        for (t0, v0, _), (t1, v1, _) in zip(keys, keys[1:]):
            if v0 != v1:
                kind = "in" if v1 > v0 else "out"
                fades.append(f"fade=t={kind}:st={num(t0)}:d={num(max(t1 - t0, 1 / 1000))}:alpha=1")
        if keys[0][1] == 0 and not fades:
            fades.append("fade=t=in:st=1e9:d=1:alpha=1")
        return fades

    # -- the soundtrack --

    def soundtrack(self, tmp):
        tool, rate = self.tool, tool_rate(self.tool)
        run = tool.run
        fmt = ["-r", str(rate), "-c", "1", "-b", "16"]
        mix = []
        if self.music:
            music_tmp = tmp / "music"
            music_tmp.mkdir()
            wav = tool.render_tracks(self.music_tracks, self.music.get("wave", "sine"),
                                     float(self.music.get("volume", 0.4)),
                                     float(self.music.get("release", 0.08)), music_tmp)
            mix += ["-v", "1", str(wav)]
        for k, s in enumerate(self.sounds):
            clip = tmp / f"sound{k}.wav"
            if "say" in s:
                voice = s.get("voice", "en") + (f"+{s['variant']}" if s.get("variant") else "")
                raw = tmp / f"sound{k}_raw.wav"
                run(["espeak-ng", "-v", voice, "-s", str(int(s.get("speed", 140))),
                     "-p", str(int(s.get("pitch", 50))), "-w", str(raw), str(s["say"])])
                run(["sox", str(raw), *fmt, str(clip), "pad", f"{float(s['at']):.3f}"])
            elif "hum" in s:
                parts = []
                for n, (f0, f1, secs) in enumerate(hum_notes(s["hum"], tool, "")):
                    part = tmp / f"sound{k}_{n}.wav"
                    if f0 is None:
                        run(["sox", "-n", *fmt, str(part), "trim", "0", str(secs)])
                    else:
                        sweep = f"{f0:.2f}" if f1 == f0 else f"{f0:.2f}-{f1:.2f}"
                        run(["sox", "-n", *fmt, str(part), "synth", str(secs), s.get("wave", "triangle"), sweep,
                             "tremolo", "5.5", "25", "lowpass", "1400",
                             "fade", "q", f"{min(0.05, secs / 4):.3f}", str(secs), f"{min(0.12, secs / 2):.3f}"])
                    parts.append(str(part))
                run(["sox", *parts, str(clip), "pad", f"{float(s['at']):.3f}"])
            else:
                raw = tmp / f"sound{k}_raw.wav"
                run(["sox", "-n", *fmt, str(raw), *[str(a) for a in s["synth"]]])
                run(["sox", str(raw), str(clip), "pad", f"{float(s['at']):.3f}"])
            mix += ["-v", f"{float(s.get('volume', 0.8)):.3f}", str(clip)]
        wav = tmp / "soundtrack.wav"
        d = self.duration
        out = self.fade_out or min(1.5, d / 3)  # the sound fades out with the picture
        tail = ["pad", "0", f"{d:.3f}", "trim", "0", f"{d:.3f}", "gain", "-n", "-7",
                "fade", "t", "0.02", f"{d:.3f}", f"{out:.3f}"]
        if not mix:
            run(["sox", "-n", *fmt, str(wav), "trim", "0", f"{d:.3f}"])
        elif len(mix) == 3:
            run(["sox", *mix, str(wav), *tail])
        else:
            run(["sox", "-m", *mix, str(wav), *tail])
        return wav


def tool_rate(tool):
    return getattr(tool, "RATE", 22050)


def hum_notes(text, tool, where):
    """'C5/0.3 E5-G5/0.4 r/0.2' → [(from Hz, to Hz, seconds)]; a rest is (None, None, seconds)."""
    notes = []
    for item in text.split():
        name, _, length = item.partition("/")
        try:
            secs = float(length)
        except ValueError:
            raise tool.ContentError(f"{where}: {item!r} needs /seconds")
        if name == "r":
            notes.append((None, None, secs))
            continue
        a, _, b = name.partition("-")
        f0 = tool.frequency(a, where)
        notes.append((f0, tool.frequency(b, where) if b else f0, secs))
    return notes
