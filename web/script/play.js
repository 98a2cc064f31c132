// The game page ({base}/play): the game itself, the main window's own
// handlers over the game's rules built for WebAssembly (play.wasm), on one
// 320 x 240 canvas enlarged by whole multiples, as the window shows it.
//
// Time: 60 steps a second whatever the screen's refresh rate (steps.js);
// a hidden page pauses the game as a window that loses the focus does,
// and comes back without a burst. Input: the pointer over the game's area
// through the window's own letterbox, each step given the pointer where it
// was at that step's time (the coalesced positions); any button or a tap
// presses; the keys as the window has them, the sound keys too. The table
// hisc.dat and the last 20 records are kept in the browser (storage.js);
// each record can be sent to the ranking, by the player's click only.
//
// The page hands over what it knows in data- attributes of #play. Every
// module is imported here, so that the browser asks for them all at once.
import { animationFrame, PlayModule, recordName } from "./game.js";
import { shiftFlags, SS_ALT, virtualKey, VK_F8 } from "./keys.js";
import { Records } from "./records.js";
import { Screen, Typeface } from "./screen.js";
import { Sound } from "./sound.js";
import { InputQueue, StepScheduler } from "./steps.js";
import { Keeper } from "./storage.js";
import { installTestHook, testWanted } from "./play_test.js";
import { playWordsFor } from "./words.js";

const make = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
};

class Page {
  constructor(root, module, typeface, words) {
    this.root = root;
    this.module = module;
    this.typeface = typeface;
    this.words = words;
    this.base = root.dataset.base || "";
    this.lang = root.dataset.lang === "en" ? "en" : "ja";
    this.scheduler = new StepScheduler();
    this.input = new InputQueue();
    this.game = null;
    this.playing = false; // steps run (no box open, the game not ended, the page shown)
    this.startPending = false; // the steps start at the next animation frame
    this.boxes = [];
    this.probe = null;
    this.build();
    this.keeper = new Keeper((kind) => this.say(kind === "full" ? words.full : words.refused));
    this.table = this.keeper.readTable(); // read once, at the start
    const level = this.keeper.readSound();
    if (level) module.setSoundLevel(level.volume, level.muted);
    this.sound = new Sound(module, document);
    this.sound.setGain(module.soundLevel().gain);
    this.records = new Records(this.recordsRoot, this.keeper, words, this.base, this.lang);
    this.listen();
  }

  build() {
    const words = this.words;
    this.area = make("div", { className: "play-area", tabIndex: 0 });
    this.note = make("p", { className: "play-note", hidden: true });
    this.screenBox = make("div", { className: "play-screen" }, this.area, this.note);
    this.fullButton = make("button", { type: "button", className: "play-full", textContent: words.fullScreen });
    this.status = make("p", { className: "play-status" });
    this.status.setAttribute("role", "status");
    this.againButton = make("button", { type: "button", className: "play-again", textContent: words.again });
    this.ended = make("p", { className: "play-ended", hidden: true }, words.ended, " ", this.againButton);
    this.boxText = make("p", { className: "play-box-text" });
    const ok = make("button", { type: "submit", textContent: words.ok, value: "ok" });
    this.box = make("dialog", { className: "play-box" }, this.boxText, make("form", { method: "dialog" }, ok));
    this.recordsRoot = make("section", { className: "play-records" });
    this.root.append(
      this.screenBox,
      make("p", { className: "play-controls" }, this.fullButton),
      this.status,
      this.ended,
      this.box,
      this.recordsRoot,
    );
    this.root.classList.add("play-live");
    this.screen = new Screen(this.area, this.typeface, (canvas) => this.fit(canvas));
    this.screen.canvas.setAttribute("aria-label", "ポタモップ");
  }

  // The canvas where the window would put the picture in an area this big:
  // whole multiples of 320 x 240, in full screen the whole screen.
  fit(canvas) {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.round(this.area.clientWidth * dpr);
    const h = Math.round(this.area.clientHeight * dpr);
    const box = this.module.place(w, h, document.fullscreenElement === this.screenBox);
    this.dpr = dpr;
    this.picture = box;
    Object.assign(canvas.style, {
      left: `${box.x / dpr}px`,
      top: `${box.y / dpr}px`,
      width: `${box.w / dpr}px`,
      height: `${box.h / dpr}px`,
    });
  }

  // A place in the page to a surface pixel, through the window's transform.
  toSurface(clientX, clientY, rect) {
    const dpr = this.dpr || 1;
    return this.module.toSurface(Math.floor((clientX - rect.left) * dpr), Math.floor((clientY - rect.top) * dpr));
  }

  listen() {
    const area = this.area;
    const moved = (e) => {
      const rect = area.getBoundingClientRect();
      const samples = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
      for (const c of samples.length > 0 ? samples : [e]) {
        const [x, y] = this.toSurface(c.clientX, c.clientY, rect);
        this.input.move(c.timeStamp, x, y);
      }
    };
    area.addEventListener("pointermove", moved);
    area.addEventListener("pointerdown", (e) => {
      // The pointer stays the game's while a button is held, as the window
      // keeps it beyond its edges.
      if (e.pointerType === "mouse") area.setPointerCapture(e.pointerId);
      area.focus({ preventScroll: true });
      const [x, y] = this.toSurface(e.clientX, e.clientY, area.getBoundingClientRect());
      this.input.move(e.timeStamp, x, y);
      if (e.button >= 0 && e.button <= 2) this.input.down(e.timeStamp, e.button);
      e.preventDefault();
    });
    area.addEventListener("contextmenu", (e) => e.preventDefault());
    document.addEventListener("keydown", (e) => this.key(e));
    // The button is Alt+F8, as the game's handler takes it.
    this.fullButton.addEventListener("click", () => {
      this.input.key(performance.now(), VK_F8, SS_ALT);
      this.area.focus({ preventScroll: true });
    });
    this.againButton.addEventListener("click", () => this.start());
    this.box.addEventListener("close", () => {
      this.area.focus({ preventScroll: true });
      this.nextBox();
    });
    document.addEventListener("fullscreenchange", () => this.screen.fit());
    document.addEventListener("visibilitychange", () => this.visibility());
    window.addEventListener("pagehide", () => this.saveTable());
  }

  // The game's keys, when nothing else on the page has them: the name
  // field its letters, a button its Enter and Space.
  key(e) {
    const t = e.target;
    if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement || t instanceof HTMLSelectElement) return;
    if (t instanceof HTMLButtonElement && (e.key === "Enter" || e.key === " ")) return;
    if (t instanceof HTMLElement && t !== document.body && !this.root.contains(t)) return;
    if (!this.game) return;
    const vk = virtualKey(e);
    const shift = shiftFlags(e);
    if (this.module.soundKey(vk, shift)) {
      const level = this.module.soundLevel();
      this.sound.setGain(level.gain);
      this.keeper.writeSound(level);
      this.showNote(this.module.soundNote());
      e.preventDefault();
      return;
    }
    this.input.key(e.timeStamp, vk, shift);
    // Not the browser's too: F1 (its help), Alt+F8, Alt+Up, and Space and
    // the arrows (scrolling). Its other keys (reloading, full screen, its
    // tools) stay its own as well as the game's.
    const alt = (shift & SS_ALT) !== 0;
    if (vk === 112 || (alt && (vk === VK_F8 || vk === 38)) || (!alt && vk >= 32 && vk <= 40)) e.preventDefault();
  }

  showNote(text) {
    this.note.textContent = text;
    this.note.hidden = false;
    clearTimeout(this.noteTimer);
    this.noteTimer = setTimeout(() => (this.note.hidden = true), 1500);
  }

  // Says what keeps the page from keeping something, or anything else.
  say(text) {
    this.status.textContent = text;
  }

  // --- the game's life ---

  // A new game, from the table as it stands: the creation handler (a first
  // start's box), then the display, then the steps.
  start() {
    if (this.game) this.game.free();
    this.ended.hidden = true;
    this.input.clear();
    this.displayed = false;
    const page = this;
    this.game = this.module.game({ soundReady: !!(window.AudioContext || window.webkitAudioContext) }, this.table, {
      error: (text) => page.showBox(text),
      record: (bytes) => page.recordKept(bytes),
      tableSaved: (bytes) => {
        page.table = bytes;
        page.keeper.writeTable(bytes);
      },
      fullScreen: () => page.toggleFullScreen(),
    });
    this.afterBoxes = () => {
      this.game.displayInit(Math.floor(performance.now()));
      this.displayed = true;
      this.resume();
    };
    this.game.create();
    this.nextBox();
  }

  // Error boxes are modal, as the window's are: the steps wait for OK.
  showBox(text) {
    this.boxes.push(text);
    this.pause();
    this.nextBox();
  }
  nextBox() {
    if (this.box.open) return;
    const text = this.boxes.shift();
    if (text !== undefined) {
      this.boxText.textContent = text;
      this.box.showModal();
      this.probe?.boxShown();
      return;
    }
    if (this.afterBoxes) {
      const then = this.afterBoxes;
      this.afterBoxes = null;
      then();
    } else if (this.game && !this.game.quit) {
      this.resume();
    }
  }

  pause() {
    this.playing = false;
    this.scheduler.pause();
  }
  resume() {
    if (document.hidden || !this.game || this.game.quit || this.box.open) return;
    this.playing = true;
    this.startPending = true;
    if (!this.frameAsked) this.ask();
  }
  ask() {
    this.frameAsked = true;
    requestAnimationFrame((t) => this.frame(t));
  }

  visibility() {
    if (!this.game || this.game.quit) return;
    const now = Math.floor(performance.now());
    if (document.hidden) {
      this.saveTable();
      this.game.setActive(false, now);
      this.pause();
      this.sound.setAudible(false);
    } else {
      this.game.setActive(true, now);
      this.sound.setAudible(true);
      this.resume();
    }
  }

  saveTable() {
    if (this.game && this.displayed && !this.game.quit) this.keeper.writeTable(this.game.tableNow());
  }

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (this.screenBox.requestFullscreen) this.screenBox.requestFullscreen().catch(() => {});
  }

  // One animation frame: the steps due by its time, each with its input,
  // all but the last blind; then the picture and the sounds.
  frame(t) {
    this.frameAsked = false;
    if (!this.playing) return;
    this.ask();
    if (this.startPending) {
      this.scheduler.start(t);
      this.startPending = false;
    }
    const begun = performance.now();
    const game = this.game;
    this.input.movedAt = null;
    const done = animationFrame(game, this.scheduler, this.input, t, () => !this.playing);
    if (done.quitAt !== null) return this.end(done.quitAt);
    if (done.ran === 0) return;
    const texts = this.screen.draw(game.pixels(), game.texts());
    for (const item of done.cues) this.sound.play(item);
    this.probe?.ticked(t, done.times, performance.now() - begun, texts, this.input.movedAt);
  }

  // Escape: the game ends as the window's ends, its table written.
  end(now) {
    this.pause();
    this.game.quit = true;
    this.game.destroy(now);
    this.ended.hidden = false;
    this.againButton.focus();
  }

  recordKept(bytes) {
    const table = this.game.tableNow();
    this.table = table;
    this.keeper.writeTable(table);
    this.records.add(recordName(bytes), bytes);
  }
}

async function main(root) {
  const words = playWordsFor(root.dataset.lang);
  try {
    // The typeface and the module lie beside this script.
    const typeface = new Typeface(new URL("viewer-font.ttf", import.meta.url).href);
    const module = PlayModule.compile(new URL("play.wasm", import.meta.url).href);
    await typeface.load();
    const rules = await PlayModule.instantiate(await module, typeface);
    const page = new Page(root, rules, typeface, words);
    if (testWanted()) installTestHook(page, rules, typeface);
    page.start();
    // The game's files kept, for a visit with no network.
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker
        .register(new URL("play-worker.js", import.meta.url).href, { scope: `${page.base}/play` })
        .catch((e) => console.warn("the game's files cannot be kept for offline play:", e));
    }
    await page.records.show();
  } catch (e) {
    console.warn(e);
    root.append(make("p", { className: "play-status", textContent: words.failed }));
  }
}

const root = document.getElementById("play");
if (root) main(root);
