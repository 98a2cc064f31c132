// A record played on the screen: the game's frames at 60 a second times the
// chosen speed, as the browser's animation frames come; seeking to any
// frame; and the proof, compared as the frames pass or, with "prove it
// here", run through at once.
import { showFailure } from "./controls.js";

const FPS = 60;

export class Player {
  // `record`: the bytes of the record's unpacked form; `digest`: the
  // game's digest as the board has it ("": unknown); `probe`: hooks.js's,
  // or null.
  constructor(root, rules, record, digest, words, probe) {
    this.root = root;
    this.rules = rules;
    this.record = record;
    this.digest = digest;
    this.words = words;
    this.probe = probe;
    this.frames = 0;
    this.playing = false;
    this.speed = 1;
    this.owed = 0; // frames due but not yet run, in fractions
    this.lastTime = 0;
  }

  // Reads the record afresh: every check value still to compare. False,
  // and the reason shown, when it cannot be read.
  load() {
    this.frames = this.rules.load(this.record);
    if (this.frames === 0) {
      showFailure(this.root, this.words.unreadable(this.rules.loadError()));
      return false;
    }
    return true;
  }

  // What it plays on and is steered by, once the record is read.
  attach(screen, sound, controls) {
    this.screen = screen;
    this.sound = sound;
    this.controls = controls;
    this.setSpeed(1);
  }

  frame() {
    return this.rules.frame();
  }

  // Shows frame `target` (1..frames): from the nearest snapshot or from
  // here, blind up to the frame before it, which is then drawn.
  seek(target) {
    const started = performance.now();
    const rules = this.rules;
    target = Math.max(1, Math.min(this.frames, target));
    rules.seekBefore(target);
    while (rules.frame() < target - 1 && rules.step(false));
    rules.step(true);
    this.draw();
    this.owed = 0;
    this.probe?.sought(performance.now() - started);
    this.showProof();
  }

  setPlaying(on) {
    if (on && this.frame() >= this.frames) this.seek(1);
    this.playing = on;
    this.controls.showPlaying(on);
    if (on) {
      this.owed = 0;
      this.lastTime = performance.now();
      requestAnimationFrame((t) => this.tick(t));
    }
  }

  setSpeed(s) {
    this.speed = s;
    this.controls.showSpeed(s);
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
      const rules = this.rules;
      const cues = new Set();
      let ran = true;
      for (; due > 0 && ran; due--) {
        ran = rules.step(due === 1);
        if (ran) {
          for (const item of rules.sounds()) {
            this.probe?.cued(rules.frame(), item);
            cues.add(item);
          }
        }
      }
      this.draw();
      for (const item of cues) this.sound.play(item);
      this.showProof();
      if (!ran || this.frame() >= this.frames) this.setPlaying(false);
      this.probe?.ticked(performance.now() - begun);
    }
    if (this.playing) requestAnimationFrame((t) => this.tick(t));
  }

  draw() {
    const rules = this.rules;
    const texts = this.screen.draw(rules.pixels(), rules.texts());
    this.probe?.drew(texts);
    this.controls.showFrame(rules.frame(), this.frames);
  }

  // Runs the whole record again at full speed, without drawing, comparing
  // every check value, then comes back to the frame shown.
  prove() {
    const at = this.frame();
    this.setPlaying(false);
    this.controls.proving(true);
    // Let the page show "proving" before the run holds the thread.
    setTimeout(() => {
      if (this.load()) {
        while (this.rules.step(false));
        this.seek(at);
      }
      this.controls.proving(false);
    }, 0);
  }

  showProof() {
    const rules = this.rules;
    const words = this.words;
    const mismatch = rules.firstMismatch();
    let text = words.watching;
    let state = "";
    if (mismatch > 0) {
      text = words.differs(mismatch);
      state = "differs";
    } else if (rules.checkedTo() >= this.frames) {
      if (this.digest && rules.digest() !== this.digest) {
        text = words.digestDiffers;
        state = "differs";
      } else {
        text = words.proven;
        state = "proven";
      }
    }
    this.controls.showProof(text, state);
  }
}
