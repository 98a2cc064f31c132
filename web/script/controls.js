// The viewer's controls below the screen: play/pause, the speeds, the seek
// bar and the frame counter; "prove it here" and the proof's status line;
// and the keys.

export const SPEEDS = [1, 2, 4, 8];

export class Controls {
  // `player` (player.js) is what they steer.
  constructor(root, words, player) {
    this.root = root;
    this.words = words;
    this.player = player;
    const make = (tag, props = {}, ...children) => {
      const e = document.createElement(tag);
      Object.assign(e, props);
      e.append(...children);
      return e;
    };
    this.playButton = make("button", { type: "button", className: "viewer-play" });
    this.playButton.addEventListener("click", () => player.setPlaying(!player.playing));
    const speeds = make("span", { className: "viewer-speeds" });
    speeds.setAttribute("role", "group");
    speeds.setAttribute("aria-label", words.speed);
    this.speedButtons = SPEEDS.map((s) => {
      const b = make("button", { type: "button", textContent: `×${s}` });
      b.addEventListener("click", () => player.setSpeed(s));
      speeds.append(b);
      return b;
    });
    this.seekBar = make("input", { type: "range", min: 1, max: player.frames, value: 1, className: "viewer-seek" });
    this.seekBar.setAttribute("aria-label", words.seek);
    this.seekBar.addEventListener("input", () => player.seek(Number(this.seekBar.value)));
    this.counter = make("output", { className: "viewer-counter" });
    this.proveButton = make("button", { type: "button", className: "viewer-prove", textContent: words.prove });
    this.proveButton.addEventListener("click", () => player.prove());
    this.status = make("p", { className: "viewer-status" });
    this.status.setAttribute("role", "status");

    const controls = make("div", { className: "viewer-controls" }, this.playButton, speeds, this.seekBar, this.counter);
    root.append(controls, make("div", { className: "viewer-proof" }, this.proveButton, this.status));
    root.classList.add("viewer-live");
    document.addEventListener("keydown", (e) => this.key(e));
  }

  // The viewer's keys work when nothing else on the page has the focus, or
  // the viewer has it.
  key(e) {
    const t = e.target;
    if (t instanceof HTMLElement && t !== document.body && !this.root.contains(t)) return;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const player = this.player;
    switch (e.key) {
      case " ":
        if (e.target instanceof HTMLButtonElement) return; // the button's own click
        player.setPlaying(!player.playing);
        break;
      case "ArrowRight":
        if (player.playing) return;
        player.seek(player.frame() + 1);
        break;
      case "ArrowLeft":
        if (player.playing) return;
        player.seek(player.frame() - 1);
        break;
      case "Home":
        player.seek(1);
        break;
      case "End":
        player.seek(player.frames);
        break;
      default:
        return;
    }
    e.preventDefault();
  }

  showPlaying(on) {
    this.playButton.textContent = on ? this.words.pause : this.words.play;
    this.playButton.setAttribute("aria-pressed", String(on));
  }

  showSpeed(speed) {
    this.speedButtons.forEach((b, i) => b.setAttribute("aria-pressed", String(SPEEDS[i] === speed)));
  }

  showFrame(frame, frames) {
    this.seekBar.value = String(frame);
    this.counter.value = `${frame} / ${frames}`;
  }

  // The proof's status line, and its state in #viewer's data-proof (which
  // colours it): "", "proven" or "differs".
  showProof(text, state) {
    if (this.status.textContent !== text) this.status.textContent = text;
    this.root.dataset.proof = state;
  }

  // While "prove it here" runs.
  proving(busy) {
    if (busy) this.status.textContent = this.words.proving;
    this.proveButton.disabled = busy;
  }
}

// What keeps the viewer from playing, in a status line of its own.
export function showFailure(root, text) {
  const p = document.createElement("p");
  p.className = "viewer-status";
  p.setAttribute("role", "status");
  p.textContent = text;
  root.append(p);
  root.dataset.proof = "unreadable";
}
