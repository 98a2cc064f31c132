// The records the game wrote in this browser, under the canvas: the
// newest first, each to download as its .pmr file or to send to the
// ranking under the name in the field (remembered in the browser). Nothing
// is sent but by the player's click; whatever the ranking answers, the
// record stays.
import { KEPT_RECORDS } from "./storage.js";

const make = (tag, props = {}, ...children) => {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
};

// "20261216-093012-167.pmr" as the list shows it: its time and score.
function describe(name, words) {
  const m = /^(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)(\d\d)-(-?\d+)/.exec(name);
  if (!m) return name;
  return `${m[1]}-${m[2]}-${m[3]} ${m[4]}:${m[5]}:${m[6]}  ${words.score(m[7])}`;
}

export class Records {
  constructor(root, keeper, words, base, lang) {
    this.root = root;
    this.keeper = keeper;
    this.words = words;
    this.base = base;
    this.lang = lang;
    this.kept = []; // as the list shows them, newest first
    this.memory = []; // records kept in memory when the storage keeps none
    this.nameField = make("input", { name: "name", maxLength: 20, autocomplete: "nickname", value: keeper.readName() });
    this.nameField.addEventListener("change", () => keeper.writeName(this.nameField.value));
    this.list = make("ol", { className: "play-list" });
    this.none = make("p", { className: "play-none", textContent: words.none });
    root.append(
      make("h2", { textContent: words.records }),
      make("p", { className: "play-name" }, make("label", {}, `${words.name} `, this.nameField)),
      this.none,
      this.list,
    );
  }

  async show() {
    const stored = await this.keeper.records();
    const names = new Set(stored.map((r) => r.name));
    this.kept = [...this.memory.filter((r) => !names.has(r.name)), ...stored].slice(0, KEPT_RECORDS);
    this.render();
  }

  // A record the game just wrote, under the name the game would give its
  // file ("-2", "-3", … for a name taken).
  async add(name, bytes) {
    let unique = name;
    for (let n = 2; this.kept.some((r) => r.name === unique); n++) unique = name.replace(/\.pmr$/, `-${n}.pmr`);
    const record = { name: unique, bytes, made: Date.now(), sent: null };
    this.memory.unshift(record);
    this.memory.length = Math.min(this.memory.length, KEPT_RECORDS);
    this.kept.unshift(record);
    this.kept.length = Math.min(this.kept.length, KEPT_RECORDS);
    this.render();
    await this.keeper.addRecord(record);
  }

  render() {
    this.none.hidden = this.kept.length > 0;
    for (const old of this.list.querySelectorAll("a[href^='blob:']")) URL.revokeObjectURL(old.href);
    this.list.replaceChildren(...this.kept.map((r) => this.item(r)));
  }

  item(record) {
    const words = this.words;
    const status = make("output", { className: "play-sent" });
    const send = make("button", { type: "button", className: "play-send", textContent: words.send });
    const link = make("a", {
      href: URL.createObjectURL(new Blob([record.bytes], { type: "application/octet-stream" })),
      download: record.name,
      textContent: words.download,
    });
    const li = make("li", {}, make("span", { textContent: describe(record.name, words) }), " ", send, " ", link, " ", status);
    li.dataset.name = record.name;
    if (record.sent) this.showSent(status, record.sent);
    send.addEventListener("click", () => this.send(record, send, status));
    return li;
  }

  showSent(status, sent) {
    const a = make("a", { href: `${this.base}/games/${sent.id}?lang=${this.lang}`, textContent: this.words.entry });
    status.replaceChildren(this.words.sent(sent.place, sent.verified), a);
    status.dataset.state = "sent";
  }

  async send(record, button, status) {
    const words = this.words;
    const name = this.nameField.value.trim();
    if (!name) {
      status.textContent = words.needName;
      status.dataset.state = "refused";
      this.nameField.focus();
      return;
    }
    this.keeper.writeName(name);
    button.disabled = true;
    status.textContent = words.sending;
    status.dataset.state = "sending";
    let answer;
    try {
      answer = await fetch(`${this.base}/api/records?name=${encodeURIComponent(name)}`, {
        method: "POST",
        body: record.bytes,
        headers: { "Content-Type": "application/octet-stream", "Accept-Language": this.lang },
      });
    } catch {
      status.textContent = `${words.offline} ${words.kept}`;
      status.dataset.state = "refused";
      button.disabled = false;
      return;
    }
    let body = {};
    try {
      body = await answer.json();
    } catch {
      body = {};
    }
    button.disabled = false;
    if (answer.status === 201) {
      record.sent = { id: body.id, place: body.place, verified: body.verified === true };
      this.showSent(status, record.sent);
      await this.keeper.updateRecord(record);
      return;
    }
    const lead = words.refusedBy[answer.status] || words.other(answer.status);
    const why = typeof body.error === "string" ? ` ${body.error}` : "";
    status.textContent = `${lead}${why} ${words.kept}`;
    status.dataset.state = "refused";
    status.dataset.status = String(answer.status);
  }
}
