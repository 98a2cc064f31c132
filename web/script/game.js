// The game's module (play.wasm, built from web/play.cpp: the main window's
// own handlers over the game's rules, table and record code) and one game
// in it. A Game is what the page's frame loop drives: the pointer, the
// buttons and the keys between frames, one frame at a time at a time on
// the frame timer's clock, what the frame drew and started, the table and
// the records it writes. The page runs the visitor's game; the test hook
// runs games of its own beside it, each with its own table.
import { LAYOUT, Module } from "./bridge.js";

const EBADF = 8;
// WASI's fdstat: filetype (1 byte), flags, rights; a character device.
const FDSTAT_BYTES = 24;
const CHARACTER_DEVICE = 2;

// The bytes of a table or a record as a string of one character a byte
// (U+0000..U+00FF), and back: any byte survives.
export function bytesToLatin1(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return s;
}
export function latin1ToBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
  return bytes;
}

export class PlayModule extends Module {
  constructor() {
    super("play");
    this.games = new Map(); // id -> Game
    this.files = new Map(); // file descriptor -> { bytes, at }: a table being read
    this.nextFd = 100;
    this.nextId = 1;
  }

  imports(typeface) {
    const base = super.imports(typeface);
    const game = (id) => this.games.get(id);
    const byPath = (ptr, len) => {
      const path = this.text(ptr, len);
      for (const g of this.games.values()) if (g.scoreFile === path) return g;
      return null;
    };
    Object.assign(base.potamop, {
      local_now: (at) => {
        const d = new Date();
        const v = new Int32Array(this.wasm.memory.buffer, at, 6);
        v.set([d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()]);
      },
      utc_ms_of_day: () => Date.now() % 86400000,
      show_error: (id, ptr, len) => game(id)?.hooks.error(this.text(ptr, len)),
      record_kept: (id, ptr, len) => game(id)?.hooks.record(this.bytes(ptr, len)),
      full_screen: (id) => game(id)?.hooks.fullScreen(),
      table_open: (ptr, len) => {
        const table = byPath(ptr, len)?.table;
        if (!table) return -1;
        const fd = this.nextFd++;
        this.files.set(fd, { bytes: table, at: 0 });
        return fd;
      },
      table_save: (pathAt, pathLen, ptr, len) => {
        const g = byPath(pathAt, pathLen);
        if (!g) return;
        g.table = this.bytes(ptr, len);
        g.hooks.tableSaved(g.table);
      },
    });
    const wasi = base.wasi_snapshot_preview1;
    const view = () => new DataView(this.wasm.memory.buffer);
    const { size, buf_len } = LAYOUT.ciovec;
    Object.assign(wasi, {
      // The only file read is a table the page opened.
      fd_read: (fd, iovs, count, read) => {
        const file = this.files.get(fd);
        if (!file) return EBADF;
        let n = 0;
        for (let i = 0; i < count; i++) {
          const at = view().getUint32(iovs + size * i, true);
          const len = view().getUint32(iovs + size * i + buf_len, true);
          const chunk = file.bytes.subarray(file.at, file.at + len);
          new Uint8Array(this.wasm.memory.buffer, at, chunk.length).set(chunk);
          file.at += chunk.length;
          n += chunk.length;
          if (chunk.length < len) break;
        }
        view().setUint32(read, n, true);
        return 0;
      },
      fd_close: (fd) => {
        this.files.delete(fd);
        return 0;
      },
      // Standard input and output are character devices; nothing else is open.
      fd_fdstat_get: (fd, at) => {
        if (fd > 2) return EBADF;
        new Uint8Array(this.wasm.memory.buffer, at, FDSTAT_BYTES).fill(0);
        view().setUint8(at, CHARACTER_DEVICE);
        return 0;
      },
      // No folder is open to the C library: it has no files of its own.
      fd_prestat_get: () => EBADF,
      fd_prestat_dir_name: () => EBADF,
      path_filestat_get: () => 44, // ENOENT
      proc_exit: (code) => {
        throw new Error(`the game's module ended (${code})`);
      },
    });
    return base;
  }

  // A new game. `options`: soundReady, and for a script scripted, seed and
  // clock [year, month, day, hour, minute, second]; `table`: the bytes of
  // its hisc.dat (null: none, a first start); `hooks`: error(text) for its
  // error boxes, record(bytes) for each record it writes, tableSaved(bytes)
  // when it writes its table, fullScreen() for Alt+F8.
  game(options, table, hooks) {
    return new Game(this, this.nextId++, options, table, hooks);
  }

  // Where the picture lies in an area of w x h pixels, as the window lays
  // it out: { x, y, w, h }.
  place(w, h, fullScreen) {
    const at = this.wasm.play_place(w, h, fullScreen ? 1 : 0);
    const [x, y, pw, ph] = new Int32Array(this.wasm.memory.buffer, at, 4);
    return { x, y, w: pw, h: ph };
  }
  // An area pixel to a surface pixel through that transform, unclamped.
  toSurface(x, y) {
    return [this.wasm.play_surface_x(x), this.wasm.play_surface_y(y)];
  }

  // The sound keys (M, -, =): true when `key` is one; the level and its
  // note are then soundLevel() and soundNote().
  soundKey(key, shift) {
    return this.wasm.play_sound_key(key, shift) === 1;
  }
  soundLevel() {
    const w = this.wasm;
    return { volume: w.play_volume(), muted: w.play_muted() === 1, gain: w.play_gain() / 32768 };
  }
  setSoundLevel(volume, muted) {
    this.wasm.play_set_sound_level(volume, muted ? 1 : 0);
  }
  soundNote() {
    return this.string(this.wasm.play_note());
  }
}

const BUTTONS = { 0: 0, 1: 2, 2: 1 }; // a pointer's button: left, middle, right

export class Game {
  constructor(module, id, options, table, hooks) {
    this.module = module;
    this.id = id;
    this.hooks = hooks;
    this.table = table;
    this.scoreFile = `game-${id}/hisc.dat`;
    this.quit = false;
    const w = module.wasm;
    const c = options.clock || [2000, 1, 1, 12, 0, 0];
    module.games.set(id, this);
    this.handle = w.play_new(id, options.soundReady ? 1 : 0, options.scripted ? 1 : 0, (options.seed || 0) >>> 0, ...c);
  }

  // Runs a handler; its error is shown as its catch would show it.
  handler(call) {
    const w = this.module.wasm;
    const e = this.module.guarded(call);
    if (e) w.play_failed(this.handle, e.what);
    return e;
  }

  // The creation handler (reads the table: a first start's error box).
  create() {
    this.handler(() => this.module.wasm.play_create(this.handle));
  }
  // The display is there: the frame timer runs from `now` (ms).
  displayInit(now) {
    this.handler(() => this.module.wasm.play_display_init(this.handle, now));
  }
  // The game ends as the window's ends: the table written.
  destroy(now) {
    this.handler(() => this.module.wasm.play_destroy(this.handle, now));
  }
  // Frees the game; nothing of it may be used after.
  free() {
    this.module.wasm.play_delete(this.handle);
    this.module.games.delete(this.id);
  }

  // The page hidden (false) or shown again: frames pause and resume.
  setActive(active, now) {
    this.module.wasm.play_active(this.handle, active ? 1 : 0, now);
  }
  running() {
    return this.module.wasm.play_running(this.handle) === 1;
  }
  quitRequested() {
    return this.module.wasm.play_quit_requested(this.handle) === 1;
  }

  // Input between frames: surface pixels; a pointer's button number
  // (0 left, 1 middle, 2 right); a virtual-key code and its shift flags.
  move(x, y) {
    this.module.wasm.play_move(this.handle, x, y);
  }
  down(button) {
    this.module.wasm.play_down(this.handle, BUTTONS[button] ?? 0);
  }
  key(key, shift, now) {
    this.handler(() => this.module.wasm.play_key(this.handle, key, shift, now));
  }
  // An event of InputQueue.take() or of a script.
  deliver(e, now) {
    if (e.kind === "move") this.move(e.x, e.y);
    else if (e.kind === "down") this.down(e.button);
    else if (e.kind === "key") this.key(e.key, e.shift, now);
  }

  // One frame at `now` on the timer's clock, drawn or blind; false when
  // the timer does not run (the display is down, the page hidden).
  step(now, drawn, canDraw = true) {
    const w = this.module.wasm;
    let ran = false;
    const e = this.module.guarded(() => (ran = w.play_step(this.handle, now, drawn ? 1 : 0, canDraw ? 1 : 0) === 1));
    if (e) {
      w.play_failed(this.handle, e.what);
      w.play_frame_ended(this.handle);
      ran = true;
    }
    return ran;
  }
  frames() {
    return this.module.wasm.play_frames(this.handle);
  }

  // What the last frame left: the back surface, its texts, its sounds.
  pixels() {
    return this.module.pixelsAt(this.module.wasm.play_pixels(this.handle));
  }
  texts() {
    const w = this.module.wasm;
    return this.module.textsAt(w.play_text_count(this.handle), w.play_texts(this.handle), w.play_text_bytes(this.handle));
  }
  sounds() {
    const w = this.module.wasm;
    return this.module.soundsAt(w.play_sound_count(this.handle), w.play_sounds(this.handle));
  }
  screen() {
    return this.module.wasm.play_screen(this.handle);
  }
  score() {
    return this.module.wasm.play_score(this.handle);
  }

  // The table now, as hisc.dat holds it.
  tableNow() {
    const w = this.module.wasm;
    const at = w.play_table(this.handle);
    return this.module.bytes(at, w.play_handed_length());
  }
}

// A record's file name as the game names it: YYYYMMDD-HHMMSS-SCORE.pmr,
// from the record's header (the time of game over and the score).
export function recordName(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8 + 2;
  at += 1 + bytes[at]; // the rules
  at += 4; // frames
  const score = v.getInt32(at, true);
  at += 4;
  const year = v.getUint16(at, true);
  const two = (n) => String(n).padStart(2, "0");
  const [month, day, hour, minute, second] = bytes.subarray(at + 2, at + 7);
  return `${String(year).padStart(4, "0")}${two(month)}${two(day)}-${two(hour)}${two(minute)}${two(second)}-${score}.pmr`;
}

// One animation frame of the game at `now`: the steps the scheduler has
// due by then, each given the input that came before its own time, all but
// the last blind. Stops early when the game asks to end (quitAt: the time
// of that step) or when `halted()` (a box opened). Returns the steps'
// times, how many frames ran and the sounds they started.
export function animationFrame(game, scheduler, input, now, halted = () => false) {
  const times = scheduler.take(now);
  const cues = new Set();
  let ran = 0;
  for (let i = 0; i < times.length && !halted(); i++) {
    const time = times[i];
    for (const e of input.take(time)) {
      game.deliver(e, time);
      if (game.quitRequested()) return { times, ran, cues, quitAt: time };
    }
    if (halted() || !game.step(time, i === times.length - 1)) continue;
    ran++;
    for (const item of game.sounds()) cues.add(item);
  }
  return { times, ran, cues, quitAt: null };
}
