// The game's time in the browser, apart from the page: which 60 Hz steps
// an animation frame runs, and the input each step gets. Nothing here
// touches the page, so a test can drive it with a clock of its own.
//
// Steps lie on a grid of whole milliseconds anchored where the steps start,
// as the window's frame pacer lays its frames (0, 16, 33, 50, 66, 83, 100,
// ... ms): an animation frame at time T runs every step due by T, whatever
// the screen's refresh rate, so a 60, 120 or 144 Hz screen runs the same
// steps at the same times. Each step is handed the input that came before
// its own time, the pointer where it was at that moment, so the game gets
// the same input too. The step's time is the frame timer's clock: the
// game's LagCount is measured from it, as the window measures it.

export const STEPS_PER_SECOND = 60;
// Animation frames further apart than this are a gap (the page was held
// up): the next one runs a single step, and the grid starts again there,
// as the window's pacer starts again after a stall, with no burst of
// steps to catch up.
export const GAP_MS = 250;

export class StepScheduler {
  constructor(gapMs = GAP_MS) {
    this.gapMs = gapMs;
    this.running = false;
    this.anchor = 0;
    this.step = 0; // steps since the anchor, 0..STEPS_PER_SECOND-1
  }

  // Steps start at `now` (ms): the first is due at once. Also how steps
  // resume after a pause.
  start(now) {
    this.anchor = Math.floor(now);
    this.step = 0;
    this.running = true;
  }
  // No step is due until start() again (a hidden page, a modal box).
  pause() {
    this.running = false;
  }

  // The time the next step is due, in whole milliseconds.
  due() {
    return this.anchor + Math.floor((this.step * 1000) / STEPS_PER_SECOND);
  }

  // The times of the steps an animation frame at `now` runs, oldest first.
  take(now) {
    if (!this.running) return [];
    if (now - this.due() > this.gapMs) this.start(now);
    const times = [];
    while (this.due() <= now) {
      times.push(this.due());
      if (++this.step === STEPS_PER_SECOND) {
        // One whole second: move the anchor, keep the counts small.
        this.anchor += 1000;
        this.step = 0;
      }
    }
    return times;
  }
}

// The input as it came in, each event with the time it happened at (the
// event's timeStamp; a pointer's coalesced positions each with their own),
// handed to the steps by their times.
export class InputQueue {
  constructor() {
    this.events = [];
    this.x = null; // the pointer as the game last got it
    this.y = null;
    this.movedAt = null; // when it was there, for the latest step that moved it
  }

  // The pointer at (x, y), surface pixels.
  move(time, x, y) {
    this.events.push({ time, kind: "move", x, y });
  }
  // A button (0 left, 1 right, 2 middle) or a tap.
  down(time, button) {
    this.events.push({ time, kind: "down", button });
  }
  // A virtual-key code with its ssShift | ssAlt | ssCtrl.
  key(time, key, shift) {
    this.events.push({ time, kind: "key", key, shift });
  }

  // What the game's handlers get before the step at `time`, in order: each
  // button and key as it came, the pointer moved first to where it was
  // then; last the pointer's place at `time`, when it moved. The moves in
  // between go no further: the game reads the pointer once a step.
  take(time) {
    const out = [];
    const later = [];
    let move = null;
    for (const e of this.events) {
      if (e.time > time) later.push(e);
      else if (e.kind === "move") move = e;
      else {
        if (move) this.moveTo(out, move);
        move = null;
        out.push(e);
      }
    }
    if (move) this.moveTo(out, move);
    this.events = later;
    return out;
  }

  moveTo(out, e) {
    if (e.x === this.x && e.y === this.y) return;
    this.x = e.x;
    this.y = e.y;
    this.movedAt = e.time;
    out.push({ kind: "move", x: e.x, y: e.y });
  }

  // Forgets what came in (the game ended, or starts again).
  clear() {
    this.events = [];
    this.x = this.y = this.movedAt = null;
  }
}
