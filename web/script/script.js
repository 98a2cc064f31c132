// Replay scripts, as potamop-replay reads them: header directives (seed,
// clock, lag, sound) and timed events, each applied between two frames.
// For the test hook, which runs them through the browser's game.

const KEYS = { F1: 112, F8: 119, UP: 38, ESCAPE: 27 };
const MODIFIERS = { shift: 1, alt: 2, ctrl: 4 };
const BUTTONS = { left: 0, middle: 1, right: 2 }; // as a pointer numbers them

function number(token, what, lo, hi, line) {
  if (!/^-?[0-9]+$/.test(token)) throw new Error(`script line ${line}: bad ${what} "${token}"`);
  const v = Number(token);
  if (v < lo || v > hi) throw new Error(`script line ${line}: ${what} "${token}" out of range ${lo}..${hi}`);
  return v;
}

// The script's header and events: { seed, clock: [y, m, d, h, mi, s], lag,
// sound, events: [{ frame, kind, ... }] }. Throws for a line the bench
// would refuse.
export function parseScript(text) {
  const script = { seed: 0, clock: [2000, 1, 1, 12, 0, 0], lag: 16, sound: true, events: [] };
  let last = 0;
  text.split("\n").forEach((raw, i) => {
    const line = i + 1;
    const f = raw.split(/[ \t\r\v\f]+/).filter((w) => w !== "");
    if (f.length === 0 || f[0].startsWith("#")) return;
    const args = (n) => {
      if (f.length !== n) throw new Error(`script line ${line}: expected ${n - 1} arguments to "${f[0]}"`);
    };
    switch (f[0]) {
      case "seed":
      case "clock":
      case "lag":
      case "sound":
        if (script.events.length > 0) throw new Error(`script line ${line}: header directive "${f[0]}" after a timed line`);
        if (f[0] === "seed") {
          args(2);
          script.seed = number(f[1], "seed", 0, 4294967295, line);
        } else if (f[0] === "clock") {
          args(3);
          const m = /^(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)$/.exec(`${f[1]} ${f[2]}`);
          if (!m) throw new Error(`script line ${line}: bad clock "${f[1]} ${f[2]}"`);
          script.clock = m.slice(1).map(Number);
        } else if (f[0] === "lag") {
          args(2);
          script.lag = number(f[1], "lag", 1, 3600000, line);
        } else {
          args(2);
          if (f[1] !== "on" && f[1] !== "off") throw new Error(`script line ${line}: sound must be on or off`);
          script.sound = f[1] === "on";
        }
        return;
      default:
        break;
    }
    if (!/^-?[0-9]/.test(f[0])) throw new Error(`script line ${line}: unknown directive "${f[0]}"`);
    const e = { frame: number(f[0], "frame", 1, 2147483647, line), kind: f[1] };
    if (e.frame < last) throw new Error(`script line ${line}: frame ${e.frame} comes after frame ${last}`);
    last = e.frame;
    const rest = f.slice(2);
    switch (e.kind) {
      case "move":
        if (rest.length !== 2) throw new Error(`script line ${line}: move takes X Y`);
        e.x = number(rest[0], "x", -32768, 32767, line);
        e.y = number(rest[1], "y", -32768, 32767, line);
        break;
      case "down":
        if (rest.length > 1 || (rest.length === 1 && !(rest[0] in BUTTONS)))
          throw new Error(`script line ${line}: unknown mouse button`);
        e.button = BUTTONS[rest[0] || "left"];
        break;
      case "key": {
        const name = rest[0] || "";
        if (name in KEYS) e.key = KEYS[name];
        else if (/^[0-9]/.test(name)) e.key = number(name, "key code", 0, 65535, line);
        else throw new Error(`script line ${line}: unknown key "${name}"`);
        e.shift = 0;
        for (const m of rest.slice(1)) {
          if (!(m in MODIFIERS) || e.shift & MODIFIERS[m]) throw new Error(`script line ${line}: bad modifier "${m}"`);
          e.shift |= MODIFIERS[m];
        }
        break;
      }
      case "lag":
        if (rest.length !== 1) throw new Error(`script line ${line}: lag takes MS`);
        e.lag = number(rest[0], "lag", 1, 3600000, line);
        break;
      case "nodraw":
      case "end":
        if (rest.length !== 0) throw new Error(`script line ${line}: "${e.kind}" takes nothing`);
        break;
      default:
        throw new Error(`script line ${line}: unknown event "${e.kind}"`);
    }
    script.events.push(e);
  });
  return script;
}
