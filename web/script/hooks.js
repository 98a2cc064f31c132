// For tests and benchmarks, only when the page's address carries ?test:
// what the viewer did, kept as it plays, and two events on #viewer.
// "viewer-seek" (detail.frame) pauses and shows that frame, then sets
// data-shown to it; "viewer-report" sets data-report to JSON of the frame
// shown, the proof, the sounds started ([frame, item]), the main-thread time
// of each animation frame that ran frames, the first frame's time since the
// page was opened, the last seek's time, the texts shown and the status
// line. data-ready is "1" once the first frame is shown.

export class Probe {
  static wanted() {
    return new URLSearchParams(location.search).has("test");
  }

  constructor(root) {
    this.root = root;
    this.cues = [];
    this.tickMs = [];
    this.firstFrameMs = 0;
    this.seekMs = 0;
    this.texts = [];
  }

  cued(frame, item) {
    this.cues.push([frame, item]);
  }
  ticked(ms) {
    this.tickMs.push(ms);
    if (this.tickMs.length > 20000) this.tickMs.splice(0, 10000);
  }
  sought(ms) {
    this.seekMs = ms;
  }
  drew(texts) {
    this.texts = texts;
  }

  // The first frame is shown.
  ready() {
    this.firstFrameMs = performance.now();
    this.root.dataset.ready = "1";
  }

  listen(player) {
    const root = this.root;
    root.addEventListener("viewer-seek", (e) => {
      player.setPlaying(false);
      player.seek(Number(e.detail.frame));
      root.dataset.shown = String(player.frame());
    });
    root.addEventListener("viewer-report", () => {
      const rules = player.rules;
      root.dataset.report = JSON.stringify({
        frame: player.frame(),
        frames: player.frames,
        checkedTo: rules.checkedTo(),
        firstMismatch: rules.firstMismatch(),
        cues: this.cues,
        tickMs: this.tickMs,
        firstFrameMs: this.firstFrameMs,
        seekMs: this.seekMs,
        texts: this.texts,
        status: player.controls.status.textContent,
      });
    });
  }
}
