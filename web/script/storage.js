// What the game keeps in the browser: its table hisc.dat (localStorage,
// the file's bytes one character a byte, in its 20-line CR LF form), the
// last records it wrote (IndexedDB, each file whole), the name the
// player sends them under and the sound's level. A storage that is full or
// refused costs the player only what it would have kept: `notice(kind)`
// says so ("refused" or "full"), once for the page, and play goes on.
import { bytesToLatin1, latin1ToBytes } from "./game.js";

const TABLE_KEY = "potamop.hisc";
const NAME_KEY = "potamop.name";
const SOUND_KEY = "potamop.sound";
const DATABASE = "potamop";
const RECORDS = "records";
// The records the browser keeps, newest first; older ones go.
export const KEPT_RECORDS = 20;

export class Keeper {
  constructor(notice) {
    this.noticed = false;
    this.notice = (kind) => {
      if (this.noticed) return;
      this.noticed = true;
      notice(kind);
    };
    this.database = null; // a promise of IndexedDB's database, or of null
  }

  local() {
    try {
      return window.localStorage;
    } catch {
      this.notice("refused");
      return null;
    }
  }

  // The table's bytes, or null for none (a first start).
  readTable() {
    try {
      const text = this.local()?.getItem(TABLE_KEY);
      return text == null ? null : latin1ToBytes(text);
    } catch {
      this.notice("refused");
      return null;
    }
  }
  writeTable(bytes) {
    this.put(TABLE_KEY, bytesToLatin1(bytes));
  }

  readName() {
    try {
      return this.local()?.getItem(NAME_KEY) || "";
    } catch {
      return "";
    }
  }
  writeName(name) {
    this.put(NAME_KEY, name);
  }

  readSound() {
    try {
      const v = JSON.parse(this.local()?.getItem(SOUND_KEY) || "null");
      return v && Number.isInteger(v.volume) ? v : null;
    } catch {
      return null;
    }
  }
  writeSound(level) {
    this.put(SOUND_KEY, JSON.stringify({ volume: level.volume, muted: level.muted }));
  }

  put(key, value) {
    const store = this.local();
    if (!store) return;
    try {
      store.setItem(key, value);
    } catch (e) {
      this.notice(e && e.name === "QuotaExceededError" ? "full" : "refused");
    }
  }

  // --- the records ---

  open() {
    if (!this.database) {
      this.database = new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open(DATABASE, 1);
        } catch {
          this.notice("refused");
          resolve(null);
          return;
        }
        request.onupgradeneeded = () => request.result.createObjectStore(RECORDS, { keyPath: "name" });
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => {
          this.notice("refused");
          resolve(null);
        };
      });
    }
    return this.database;
  }

  async run(mode, work) {
    const db = await this.open();
    if (!db) return null;
    return new Promise((resolve) => {
      let result = null;
      let tx;
      try {
        tx = db.transaction(RECORDS, mode);
        result = work(tx.objectStore(RECORDS));
      } catch (e) {
        this.notice(e && e.name === "QuotaExceededError" ? "full" : "refused");
        resolve(null);
        return;
      }
      tx.oncomplete = () => resolve(result && "result" in result ? result.result : true);
      tx.onerror = tx.onabort = () => {
        const e = tx.error;
        this.notice(e && e.name === "QuotaExceededError" ? "full" : "refused");
        resolve(null);
      };
    });
  }

  // Every record kept: { name, bytes, made, sent } (sent: the board's
  // answer once it took it), newest first.
  async records() {
    const all = (await this.run("readonly", (store) => store.getAll())) || [];
    return all.sort((a, b) => b.made - a.made || (a.name < b.name ? 1 : -1));
  }
  // Keeps a record, and the newest KEPT_RECORDS only.
  async addRecord(record) {
    await this.run("readwrite", (store) => store.put(record));
    const all = await this.records();
    const old = all.slice(KEPT_RECORDS);
    if (old.length > 0) await this.run("readwrite", (store) => old.forEach((r) => store.delete(r.name)));
  }
  async updateRecord(record) {
    await this.run("readwrite", (store) => store.put(record));
  }
}
