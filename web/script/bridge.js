// The game's rules in WebAssembly, as both modules have them: the viewer
// (viewer.wasm, built from web/viewer.cpp), which plays a record, and the
// game itself (play.wasm, web/play.cpp; its own class is in game.js).
// Module: what both import, and what a frame leaves in their memory read
// back: the back surface, the texts to write over it and the sounds it
// started. Rules: a record read into the viewer, its frames run one by one,
// and the proof so far.

export const LAYOUT = Object.freeze({
  // One text of a frame: int32 x, y, pixels (the character height) and
  // solid (1: the cell filled with brush first), uint32 color and brush
  // (0x00RRGGBB), and at, length: its bytes in the frame's text buffer.
  TextCommand: Object.freeze({ size: 32, x: 0, y: 4, pixels: 8, color: 12, solid: 16, brush: 20, at: 24, length: 28 }),
  // An output buffer of the C library (WASI's ciovec): where its length is.
  ciovec: Object.freeze({ size: 8, buf_len: 4 }),
  // The back surface: rows of 32-bit pixels 0x00RRGGBB, from the top.
  Surface: Object.freeze({ width: 320, height: 240, pixel: 4 }),
});

// Sound items 0..7.
export const SOUND_ITEMS = 8;

// The fields whose numbers differ between a layout the module gave and
// LAYOUT, named "TextCommand.x": none when they agree.
export function layoutDifferences(given) {
  const names = new Set();
  for (const table of [LAYOUT, given]) {
    for (const [shape, fields] of Object.entries(table)) {
      for (const field of Object.keys(fields)) names.add(`${shape}.${field}`);
    }
  }
  return [...names].filter((name) => {
    const [shape, field] = name.split(".");
    return LAYOUT[shape]?.[field] !== given[shape]?.[field];
  });
}

// A frame's error, thrown through the frame's WebAssembly back to the
// script's call; `what` points at its text in the module's memory.
export class FrameError extends Error {
  constructor(message, what) {
    super(message);
    this.what = what;
  }
}

const NO_SOUNDS = new Int32Array(0);

// One of the two modules, its exports named PREFIX_NAME.
export class Module {
  // Starts loading a module; instantiate it once the typeface is there.
  static compile(url) {
    return WebAssembly.compileStreaming(fetch(url));
  }

  // An instance of a compiled module; `typeface` measures the texts the game
  // asks about (width(text, pixels), height(pixels)).
  static async instantiate(module, typeface, ...args) {
    const made = new this(...args);
    const instance = await WebAssembly.instantiate(module, made.imports(typeface));
    made.wasm = instance.exports;
    made.wasm._initialize();
    const differs = layoutDifferences(made.layout());
    if (differs.length > 0) throw new Error(`the module lays out ${differs.join(", ")} otherwise`);
    return made;
  }

  constructor(prefix) {
    this.prefix = prefix;
    this.decoder = new TextDecoder();
    this.surface = null;
    this.surfaceAt = 0; // where `surface` views
    this.surfaceOf = null; // the memory `surface` views
  }

  // The export PREFIX_NAME.
  x(name) {
    return this.wasm[`${this.prefix}_${name}`];
  }

  imports(typeface) {
    const text = (ptr, len) => this.text(ptr, len);
    const view = () => new DataView(this.wasm.memory.buffer);
    const { size, buf_len } = LAYOUT.ciovec;
    return {
      potamop: {
        text_width: (ptr, len, pixels) => typeface.width(text(ptr, len), pixels),
        text_height: (pixels) => typeface.height(pixels),
        frame_error: (ptr) => {
          throw new FrameError(this.string(ptr), ptr);
        },
      },
      // The C library's output goes nowhere.
      wasi_snapshot_preview1: {
        fd_write: (fd, iovs, count, written) => {
          let n = 0;
          for (let i = 0; i < count; i++) n += view().getUint32(iovs + size * i + buf_len, true);
          view().setUint32(written, n, true);
          return 0;
        },
        fd_seek: () => 70, // ESPIPE
        fd_close: () => 0,
      },
    };
  }

  // UTF-8 bytes in the module's memory.
  text(ptr, len) {
    return this.decoder.decode(new Uint8Array(this.wasm.memory.buffer, ptr, len));
  }
  // A C string in the module's memory.
  string(ptr) {
    const bytes = new Uint8Array(this.wasm.memory.buffer, ptr);
    return this.decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  }
  // A copy of bytes in the module's memory.
  bytes(ptr, len) {
    return new Uint8Array(this.wasm.memory.buffer, ptr, len).slice();
  }

  // The module's own layout of what the script reads, to compare with LAYOUT.
  layout() {
    return JSON.parse(this.string(this.x("layout")()));
  }

  // Runs `call`; a frame's error unwinds it there, and the stack pointer
  // is put back. Returns the error, or null when it ran through.
  guarded(call) {
    const w = this.wasm;
    const stack = w.__stack_pointer.value;
    try {
      call();
      return null;
    } catch (e) {
      if (!(e instanceof FrameError)) throw e;
      w.__stack_pointer.value = stack;
      return e;
    }
  }

  // The back surface's pixels, at `at` in the module's memory.
  pixelsAt(at) {
    const mem = this.wasm.memory.buffer;
    if (this.surfaceOf !== mem || this.surfaceAt !== at) {
      // A new surface, or the module's memory grew: views of the old one are empty.
      const { width, height } = LAYOUT.Surface;
      this.surface = new Uint32Array(mem, at, width * height);
      this.surfaceOf = mem;
      this.surfaceAt = at;
    }
    return this.surface;
  }

  // `count` texts at `at`, their bytes at `bytesAt`, in order: { x, y,
  // pixels, color, solid, brush, text }.
  textsAt(count, at, bytesAt) {
    const texts = [];
    if (count === 0) return texts;
    const T = LAYOUT.TextCommand;
    const mem = this.wasm.memory.buffer;
    const view = new DataView(mem, at, count * T.size);
    const bytes = new Uint8Array(mem, bytesAt);
    for (let i = 0; i < count; i++) {
      const o = i * T.size;
      const start = view.getUint32(o + T.at, true);
      const length = view.getUint32(o + T.length, true);
      texts.push({
        x: view.getInt32(o + T.x, true),
        y: view.getInt32(o + T.y, true),
        pixels: view.getInt32(o + T.pixels, true),
        color: view.getUint32(o + T.color, true),
        solid: view.getInt32(o + T.solid, true) !== 0,
        brush: view.getUint32(o + T.brush, true),
        text: this.decoder.decode(bytes.subarray(start, start + length)),
      });
    }
    return texts;
  }

  // `count` sound items at `at`.
  soundsAt(count, at) {
    return count === 0 ? NO_SOUNDS : new Int32Array(this.wasm.memory.buffer, at, count);
  }

  // Sound item `item`: mono 16-bit samples, 22050 a second.
  soundSamples(item) {
    const n = this.x("sound_length")(item); // decodes the sounds the first time
    return new Int16Array(this.wasm.memory.buffer, this.x("sound_samples")(item), n);
  }
}

// The viewer's module: one record, played frame by frame.
export class Rules extends Module {
  constructor() {
    super("viewer");
  }

  // Reads a record (bytes of its unpacked form) afresh, every check value
  // still to compare: its frames, or 0 when it cannot be read (loadError()
  // says why).
  load(record) {
    const w = this.wasm;
    const at = w.viewer_alloc(record.length);
    new Uint8Array(w.memory.buffer, at, record.length).set(record);
    const frames = w.viewer_load(at, record.length);
    w.viewer_free(at);
    return frames;
  }
  loadError() {
    return this.string(this.wasm.viewer_error());
  }

  // Runs one frame; false after the last. A frame's error ends the frame
  // there, and the game goes on, as in the window.
  step(drawn) {
    const w = this.wasm;
    let ran = true;
    if (this.guarded(() => (ran = w.viewer_step(drawn ? 1 : 0) === 1))) w.viewer_frame_ended();
    return ran;
  }
  // The last frame run (0 before the first).
  frame() {
    return this.wasm.viewer_frame();
  }
  // Goes to a point before `frame` from which running on reaches it.
  seekBefore(frame) {
    this.wasm.viewer_seek_before(frame);
  }

  pixels() {
    return this.pixelsAt(this.wasm.viewer_pixels());
  }
  // The texts the last frame wrote.
  texts() {
    const w = this.wasm;
    return this.textsAt(w.viewer_text_count(), w.viewer_texts(), w.viewer_text_bytes());
  }
  // The sound items the last frame started.
  sounds() {
    const w = this.wasm;
    return this.soundsAt(w.viewer_sound_count(), w.viewer_sounds());
  }

  // The proof so far: the last frame whose check value was compared, the
  // first whose value differed (0: none), the game's digest.
  checkedTo() {
    return this.wasm.viewer_checked_to();
  }
  firstMismatch() {
    return this.wasm.viewer_first_mismatch();
  }
  digest() {
    return this.string(this.wasm.viewer_digest());
  }
}
