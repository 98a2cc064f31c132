// The game viewer of an entry's page: the game's own rules, built for
// WebAssembly (viewer.wasm), play the entry's record on a 320 x 240 canvas
// at 60 frames a second, with its texts in the game's typeface and its
// sounds. The check values of the record are compared as the frames pass,
// so a game watched to its end, or run through by "prove it here", is
// proven again in this browser.
//
// The page hands over what it knows in data- attributes of #viewer; the
// still inside it stays for a browser without script.

const WIDTH = 320;
const HEIGHT = 240;
const FPS = 60;
const SPEEDS = [1, 2, 4, 8];
const SOUND_RATE = 22050;
const TEXT_COMMAND_BYTES = 32;

const WORDS = {
  ja: {
    play: "再生",
    pause: "一時停止",
    speed: "速さ",
    seek: "フレーム",
    prove: "ここで証明する",
    proving: "証明しています…",
    proven: "このブラウザでも証明済",
    differs: (f) => `フレーム ${f} で記録の検査値と食い違いました`,
    digestDiffers: "記録のダイジェストがこの記録と食い違いました",
    unreadable: (why) => `記録を読めません: ${why}`,
    failed: "ビューアを読み込めませんでした",
    watching: "見ながら証明しています",
  },
  en: {
    play: "Play",
    pause: "Pause",
    speed: "Speed",
    seek: "Frame",
    prove: "Prove it here",
    proving: "Proving…",
    proven: "Proven in this browser too",
    differs: (f) => `The record's check values part at frame ${f}`,
    digestDiffers: "The record's digest differs from this record's",
    unreadable: (why) => `The record cannot be read: ${why}`,
    failed: "The viewer could not be loaded",
    watching: "Proving while you watch",
  },
};

// A frame's error, thrown through the frame's WebAssembly back to step().
class FrameError extends Error {}

class Viewer {
  constructor(root) {
    this.root = root;
    this.base = root.dataset.base || "";
    this.id = root.dataset.id;
    this.digest = root.dataset.digest || "";
    this.words = WORDS[root.dataset.lang === "en" ? "en" : "ja"];
    this.playing = false;
    this.speed = 1;
    this.owed = 0; // frames due but not yet run, in fractions
    this.lastTime = 0;
    this.audio = null;
    this.buffers = [];
    this.cueLog = []; // [frame, sound item] for every sound started while playing
    this.tickMs = []; // main-thread time of each animation frame that ran frames
    this.firstFrameMs = 0;
    this.lastSeekMs = 0;
    this.lastTexts = [];
    this.widths = new Map();
    this.heights = new Map();
    this.decoder = new TextDecoder();
  }

  async start() {
    const font = new FontFace("PotamopViewer", `url(${this.base}/viewer/viewer-font.ttf)`);
    const [module, record] = await Promise.all([
      WebAssembly.compileStreaming(fetch(`${this.base}/viewer/viewer.wasm`)),
      fetch(`${this.base}/games/${encodeURIComponent(this.id)}.unpacked`).then((r) => {
        if (!r.ok) throw new Error(`record: ${r.status}`);
        return r.arrayBuffer();
      }),
      font.load().then((f) => document.fonts.add(f)),
    ]);
    this.measure = document.createElement("canvas").getContext("2d");
    const instance = await WebAssembly.instantiate(module, this.imports());
    this.wasm = instance.exports;
    this.wasm._initialize();
    this.record = new Uint8Array(record);
    if (!this.load()) return;
    this.build();
    this.seek(1);
    this.firstFrameMs = performance.now();
    this.root.dataset.ready = "1";
    this.setPlaying(true);
  }

  // --- the module ---

  imports() {
    const text = (ptr, len) => this.decoder.decode(new Uint8Array(this.wasm.memory.buffer, ptr, len));
    const view = () => new DataView(this.wasm.memory.buffer);
    return {
      potamop: {
        text_width: (ptr, len, pixels) => this.textWidth(text(ptr, len), pixels),
        text_height: (pixels) => this.textHeight(pixels),
        frame_error: (ptr) => {
          throw new FrameError(readCString(this.wasm.memory.buffer, ptr));
        },
      },
      // The C library's output goes nowhere.
      wasi_snapshot_preview1: {
        fd_write: (fd, iovs, count, written) => {
          let n = 0;
          for (let i = 0; i < count; i++) n += view().getUint32(iovs + 8 * i + 4, true);
          view().setUint32(written, n, true);
          return 0;
        },
        fd_seek: () => 70, // ESPIPE
        fd_close: () => 0,
      },
    };
  }

  font(pixels) {
    return `${pixels}px PotamopViewer`;
  }
  // Sets a context's font only when it changes: setting it costs more than
  // the text it writes.
  useFont(ctx, pixels) {
    if (ctx.potamopPixels !== pixels) {
      ctx.font = this.font(pixels);
      ctx.potamopPixels = pixels;
    }
  }
  // Widths and heights are asked for every frame, for the same few texts.
  textWidth(text, pixels) {
    const key = `${pixels} ${text}`;
    let width = this.widths.get(key);
    if (width === undefined) {
      this.useFont(this.measure, pixels);
      width = Math.round(this.measure.measureText(text).width);
      if (this.widths.size > 4096) this.widths.clear();
      this.widths.set(key, width);
    }
    return width;
  }
  textHeight(pixels) {
    let height = this.heights.get(pixels);
    if (height === undefined) {
      this.useFont(this.measure, pixels);
      const m = this.measure.measureText("Ag");
      height = Math.round(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
      this.heights.set(pixels, height);
    }
    return height;
  }

  // Reads the record afresh: every check value still to compare.
  load() {
    const w = this.wasm;
    const at = w.viewer_alloc(this.record.length);
    new Uint8Array(w.memory.buffer, at, this.record.length).set(this.record);
    this.frames = w.viewer_load(at, this.record.length);
    w.viewer_free(at);
    this.pixelsOf = null; // a new game: its surface lies elsewhere
    if (this.frames === 0) {
      this.fail(this.words.unreadable(readCString(w.memory.buffer, w.viewer_error())));
      return false;
    }
    return true;
  }

  // Runs one frame; false after the last. A frame's error ends the frame
  // there, and the game goes on, as in the window.
  step(drawn) {
    const w = this.wasm;
    const stack = w.__stack_pointer.value;
    try {
      return w.viewer_step(drawn ? 1 : 0) === 1;
    } catch (e) {
      if (!(e instanceof FrameError)) throw e;
      w.__stack_pointer.value = stack;
      w.viewer_frame_ended();
      return true;
    }
  }
  frame() {
    return this.wasm.viewer_frame();
  }

  // Shows frame `target` (1..frames): from the nearest snapshot or from
  // here, blind up to the frame before it, which is then drawn.
  seek(target) {
    const started = performance.now();
    target = Math.max(1, Math.min(this.frames, target));
    this.wasm.viewer_seek_before(target);
    while (this.frame() < target - 1 && this.step(false));
    this.step(true);
    this.draw();
    this.owed = 0;
    this.lastSeekMs = performance.now() - started;
    this.showProof();
  }

  // --- the page ---

  build() {
    const d = document;
    const w = this.words;
    const make = (tag, props = {}, ...children) => {
      const e = d.createElement(tag);
      Object.assign(e, props);
      e.append(...children);
      return e;
    };
    this.canvas = make("canvas", { width: WIDTH, height: HEIGHT, className: "viewer-screen", tabIndex: 0 });
    this.canvas.setAttribute("role", "img");
    this.canvas.setAttribute("aria-label", this.root.querySelector("img")?.alt || "");
    this.ctx = this.canvas.getContext("2d", { alpha: false });
    this.image = this.ctx.createImageData(WIDTH, HEIGHT);
    this.rgba = new Uint32Array(this.image.data.buffer);

    this.playButton = make("button", { type: "button", className: "viewer-play" });
    this.playButton.addEventListener("click", () => this.setPlaying(!this.playing));
    const speeds = make("span", { className: "viewer-speeds" });
    speeds.setAttribute("role", "group");
    speeds.setAttribute("aria-label", w.speed);
    this.speedButtons = SPEEDS.map((s) => {
      const b = make("button", { type: "button", textContent: `×${s}` });
      b.addEventListener("click", () => this.setSpeed(s));
      speeds.append(b);
      return b;
    });
    this.seekBar = make("input", { type: "range", min: 1, max: this.frames, value: 1, className: "viewer-seek" });
    this.seekBar.setAttribute("aria-label", w.seek);
    this.seekBar.addEventListener("input", () => this.seek(Number(this.seekBar.value)));
    this.counter = make("output", { className: "viewer-counter" });
    this.proveButton = make("button", { type: "button", className: "viewer-prove", textContent: w.prove });
    this.proveButton.addEventListener("click", () => this.prove());
    this.status = make("p", { className: "viewer-status" });
    this.status.setAttribute("role", "status");

    const controls = make("div", { className: "viewer-controls" }, this.playButton, speeds, this.seekBar, this.counter);
    // The game takes the still's place.
    const still = this.root.querySelector("img");
    if (still) still.replaceWith(this.canvas);
    else this.root.append(this.canvas);
    this.root.append(controls, make("div", { className: "viewer-proof" }, this.proveButton, this.status));
    this.root.classList.add("viewer-live");

    // Sounds may start only after the visitor's first click or key.
    const unlock = () => this.startAudio();
    this.root.addEventListener("pointerdown", unlock);
    this.root.addEventListener("keydown", unlock);
    d.addEventListener("keydown", (e) => this.key(e));
    new ResizeObserver(() => this.fit()).observe(this.root);
    this.fit();
    this.setSpeed(1);

    // For tests and benchmarks: show a frame, or report what was measured,
    // in data- attributes.
    this.root.addEventListener("viewer-seek", (e) => {
      this.setPlaying(false);
      this.seek(Number(e.detail.frame));
      this.root.dataset.shown = String(this.frame());
    });
    this.root.addEventListener("viewer-report", () => {
      this.root.dataset.report = JSON.stringify({
        frame: this.frame(),
        frames: this.frames,
        checkedTo: this.wasm.viewer_checked_to(),
        firstMismatch: this.wasm.viewer_first_mismatch(),
        cues: this.cueLog,
        tickMs: this.tickMs,
        firstFrameMs: this.firstFrameMs,
        seekMs: this.lastSeekMs,
        texts: this.lastTexts,
        status: this.status.textContent,
      });
    });
  }

  // The canvas enlarged by the largest whole number that fits the width.
  fit() {
    const room = this.root.clientWidth || WIDTH;
    const scale = Math.max(1, Math.floor(room / WIDTH));
    this.canvas.style.width = `${WIDTH * scale}px`;
    this.canvas.style.height = `${HEIGHT * scale}px`;
  }

  // The viewer's keys work when nothing else on the page has the focus, or
  // the viewer has it.
  key(e) {
    const t = e.target;
    if (t instanceof HTMLElement && t !== document.body && !this.root.contains(t)) return;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    switch (e.key) {
      case " ":
        if (e.target instanceof HTMLButtonElement) return; // the button's own click
        this.setPlaying(!this.playing);
        break;
      case "ArrowRight":
        if (this.playing) return;
        this.seek(this.frame() + 1);
        break;
      case "ArrowLeft":
        if (this.playing) return;
        this.seek(this.frame() - 1);
        break;
      case "Home":
        this.seek(1);
        break;
      case "End":
        this.seek(this.frames);
        break;
      default:
        return;
    }
    e.preventDefault();
  }

  setPlaying(on) {
    if (on && this.frame() >= this.frames) this.seek(1);
    this.playing = on;
    this.playButton.textContent = on ? this.words.pause : this.words.play;
    this.playButton.setAttribute("aria-pressed", String(on));
    if (on) {
      this.owed = 0;
      this.lastTime = performance.now();
      requestAnimationFrame((t) => this.tick(t));
    }
  }

  setSpeed(s) {
    this.speed = s;
    this.speedButtons.forEach((b, i) => b.setAttribute("aria-pressed", String(SPEEDS[i] === s)));
  }

  // One animation frame of the browser: the game's frames due since the
  // last, all but the last blind; the sounds they started.
  tick(now) {
    if (!this.playing) return;
    const begun = performance.now();
    this.owed += Math.min(now - this.lastTime, 250) * FPS * this.speed / 1000;
    this.lastTime = now;
    let due = Math.floor(this.owed);
    this.owed -= due;
    if (due > 0) {
      const cues = new Set();
      let ran = true;
      for (; due > 0 && ran; due--) {
        ran = this.step(due === 1);
        if (ran) this.noteCues(cues);
      }
      this.draw();
      for (const item of cues) this.playSound(item);
      this.showProof();
      if (!ran || this.frame() >= this.frames) this.setPlaying(false);
      this.tickMs.push(performance.now() - begun);
      if (this.tickMs.length > 20000) this.tickMs.splice(0, 10000);
    }
    if (this.playing) requestAnimationFrame((t) => this.tick(t));
  }

  noteCues(cues) {
    const w = this.wasm;
    const n = w.viewer_sound_count();
    if (n === 0) return;
    const items = new Int32Array(w.memory.buffer, w.viewer_sounds(), n);
    for (const item of items) {
      this.cueLog.push([this.frame(), item]);
      cues.add(item);
    }
  }

  // The back surface, then the frame's texts over it in order.
  draw() {
    const w = this.wasm;
    const mem = w.memory.buffer;
    if (this.pixelsOf !== mem) {
      // The module's memory grew: views of the old one are empty.
      this.pixels = new Uint32Array(mem, w.viewer_pixels(), WIDTH * HEIGHT);
      this.pixelsOf = mem;
    }
    const pixels = this.pixels;
    const rgba = this.rgba;
    for (let i = 0; i < rgba.length; i++) {
      const p = pixels[i]; // 0x00RRGGBB; ImageData is R, G, B, A in memory order
      rgba[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
    }
    const ctx = this.ctx;
    ctx.putImageData(this.image, 0, 0);
    const count = w.viewer_text_count();
    const texts = [];
    if (count > 0) {
      const view = new DataView(mem, w.viewer_texts(), count * TEXT_COMMAND_BYTES);
      const bytes = new Uint8Array(mem, w.viewer_text_bytes());
      const decoder = this.decoder;
      ctx.textBaseline = "top";
      for (let i = 0; i < count; i++) {
        const o = i * TEXT_COMMAND_BYTES;
        const x = view.getInt32(o, true);
        const y = view.getInt32(o + 4, true);
        const pixelsHigh = view.getInt32(o + 8, true);
        const color = view.getUint32(o + 12, true);
        const solid = view.getInt32(o + 16, true) !== 0;
        const brush = view.getUint32(o + 20, true);
        const at = view.getUint32(o + 24, true);
        const length = view.getUint32(o + 28, true);
        const text = decoder.decode(bytes.subarray(at, at + length));
        this.useFont(ctx, pixelsHigh);
        const width = this.textWidth(text, pixelsHigh);
        const height = this.textHeight(pixelsHigh);
        if (solid) {
          ctx.fillStyle = css(brush);
          ctx.fillRect(x, y, width, height);
        }
        ctx.fillStyle = css(color);
        ctx.fillText(text, x, y);
        texts.push({ x, y, width, height, text });
      }
    }
    this.lastTexts = texts;
    const frame = this.frame();
    this.seekBar.value = String(frame);
    this.counter.value = `${frame} / ${this.frames}`;
  }

  // --- proof ---

  // Runs the whole record again at full speed, without drawing, comparing
  // every check value, then comes back to the frame shown.
  prove() {
    const at = this.frame();
    this.setPlaying(false);
    this.status.textContent = this.words.proving;
    this.proveButton.disabled = true;
    // Let the page show "proving" before the run holds the thread.
    setTimeout(() => {
      if (this.load()) {
        while (this.step(false));
        this.seek(at);
      }
      this.proveButton.disabled = false;
    }, 0);
  }

  showProof() {
    const w = this.wasm;
    const mismatch = w.viewer_first_mismatch();
    let text = this.words.watching;
    let state = "";
    if (mismatch > 0) {
      text = this.words.differs(mismatch);
      state = "differs";
    } else if (w.viewer_checked_to() >= this.frames) {
      const digest = readCString(w.memory.buffer, w.viewer_digest());
      if (this.digest && digest !== this.digest) {
        text = this.words.digestDiffers;
        state = "differs";
      } else {
        text = this.words.proven;
        state = "proven";
      }
    }
    if (this.status.textContent !== text) this.status.textContent = text;
    this.root.dataset.proof = state;
  }

  // --- sound ---

  startAudio() {
    if (this.audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.audio = new Context();
    const w = this.wasm;
    for (let item = 0; item < 8; item++) {
      const n = w.viewer_sound_length(item);
      const samples = new Int16Array(w.memory.buffer, w.viewer_sound_samples(item), n);
      const buffer = this.audio.createBuffer(1, Math.max(1, n), SOUND_RATE);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < n; i++) data[i] = samples[i] / 32768;
      this.buffers.push(buffer);
    }
  }

  playSound(item) {
    if (!this.audio || !this.buffers[item]) return;
    const source = this.audio.createBufferSource();
    source.buffer = this.buffers[item];
    source.connect(this.audio.destination);
    source.start();
  }

  fail(text) {
    const p = document.createElement("p");
    p.className = "viewer-status";
    p.setAttribute("role", "status");
    p.textContent = text;
    this.root.append(p);
    this.root.dataset.proof = "unreadable";
  }
}

function css(rgb) {
  return `#${(rgb & 0xffffff).toString(16).padStart(6, "0")}`;
}

function readCString(buffer, ptr) {
  const bytes = new Uint8Array(buffer, ptr);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

const root = document.getElementById("viewer");
if (root && root.dataset.id) {
  const viewer = new Viewer(root);
  viewer.start().catch((e) => {
    console.warn(e);
    viewer.fail(viewer.words.failed);
  });
}
