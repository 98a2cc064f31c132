// The game's sounds through WebAudio: the eight items made from the
// module's samples at the visitor's first click or key (a page may sound
// only from then on), each started as a frame starts it, at the player's
// level (the game page's sound keys).
import { SOUND_ITEMS } from "./bridge.js";

const SOUND_RATE = 22050;

export class Sound {
  constructor(rules, root) {
    this.rules = rules;
    this.audio = null;
    this.output = null;
    this.gain = 1;
    this.buffers = [];
    const unlock = () => this.start();
    root.addEventListener("pointerdown", unlock);
    root.addEventListener("keydown", unlock);
  }

  start() {
    if (this.audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.audio = new Context();
    this.output = this.audio.createGain();
    this.output.gain.value = this.gain;
    this.output.connect(this.audio.destination);
    for (let item = 0; item < SOUND_ITEMS; item++) {
      const samples = this.rules.soundSamples(item);
      const n = samples.length;
      const buffer = this.audio.createBuffer(1, Math.max(1, n), SOUND_RATE);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < n; i++) data[i] = samples[i] / 32768;
      this.buffers.push(buffer);
    }
  }

  play(item) {
    if (!this.audio || !this.buffers[item]) return;
    const source = this.audio.createBufferSource();
    source.buffer = this.buffers[item];
    source.connect(this.output);
    source.start();
  }

  // The level, 0 (silent) to 1 (the sounds as they were made).
  setGain(gain) {
    this.gain = gain;
    if (this.output) this.output.gain.value = gain;
  }

  // Silent while the page is hidden.
  setAudible(on) {
    if (!this.audio) return;
    if (on) this.audio.resume();
    else this.audio.suspend();
  }
}
