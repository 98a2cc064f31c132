// The game's screen: a 320 x 240 canvas in the still's place (or the game
// page's area), enlarged by whole numbers, showing the back surface with
// the frame's texts written over it in the game's typeface.
import { LAYOUT } from "./bridge.js";

const { width: WIDTH, height: HEIGHT } = LAYOUT.Surface;

// The game's typeface, cut down to the glyphs a game shows, and the widths
// and heights of its texts.
export class Typeface {
  constructor(url) {
    this.face = new FontFace("PotamopViewer", `url(${url})`);
    this.widths = new Map();
    this.heights = new Map();
  }

  async load() {
    document.fonts.add(await this.face.load());
    this.measure = document.createElement("canvas").getContext("2d");
  }

  // Sets a context's font only when it changes: setting it costs more than
  // the text it writes.
  use(ctx, pixels) {
    if (ctx.potamopPixels !== pixels) {
      ctx.font = `${pixels}px PotamopViewer`;
      ctx.potamopPixels = pixels;
    }
  }

  // Widths and heights are asked for every frame, for the same few texts.
  width(text, pixels) {
    const key = `${pixels} ${text}`;
    let width = this.widths.get(key);
    if (width === undefined) {
      this.use(this.measure, pixels);
      width = Math.round(this.measure.measureText(text).width);
      if (this.widths.size > 4096) this.widths.clear();
      this.widths.set(key, width);
    }
    return width;
  }
  height(pixels) {
    let height = this.heights.get(pixels);
    if (height === undefined) {
      this.use(this.measure, pixels);
      const m = this.measure.measureText("Ag");
      height = Math.round(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
      this.heights.set(pixels, height);
    }
    return height;
  }
}

export class Screen {
  // `fit(canvas)`, when given, sizes and places the canvas in `root`
  // instead of the viewer's fit to the width.
  constructor(root, typeface, fit = null) {
    this.root = root;
    this.typeface = typeface;
    this.fitTo = fit;
    const still = root.querySelector("img");
    const canvas = document.createElement("canvas");
    Object.assign(canvas, { width: WIDTH, height: HEIGHT, className: "viewer-screen", tabIndex: 0 });
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", still?.alt || "");
    this.canvas = canvas;
    this.ctx = canvas.getContext("2d", { alpha: false });
    this.image = this.ctx.createImageData(WIDTH, HEIGHT);
    this.rgba = new Uint32Array(this.image.data.buffer);
    // The game takes the still's place.
    if (still) still.replaceWith(canvas);
    else root.append(canvas);
    new ResizeObserver(() => this.fit()).observe(root);
    this.fit();
  }

  // The canvas enlarged by the largest whole number that fits the width.
  fit() {
    if (this.fitTo) return this.fitTo(this.canvas);
    const room = this.root.clientWidth || WIDTH;
    const scale = Math.max(1, Math.floor(room / WIDTH));
    this.canvas.style.width = `${WIDTH * scale}px`;
    this.canvas.style.height = `${HEIGHT * scale}px`;
  }

  // The back surface, then the texts over it in order; the texts' boxes
  // { x, y, width, height, text }.
  draw(pixels, texts) {
    const rgba = this.rgba;
    for (let i = 0; i < rgba.length; i++) {
      const p = pixels[i]; // 0x00RRGGBB; ImageData is R, G, B, A in memory order
      rgba[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
    }
    const ctx = this.ctx;
    const typeface = this.typeface;
    ctx.putImageData(this.image, 0, 0);
    if (texts.length > 0) ctx.textBaseline = "top";
    return texts.map(({ x, y, pixels: pixelsHigh, color, solid, brush, text }) => {
      typeface.use(ctx, pixelsHigh);
      const width = typeface.width(text, pixelsHigh);
      const height = typeface.height(pixelsHigh);
      if (solid) {
        ctx.fillStyle = css(brush);
        ctx.fillRect(x, y, width, height);
      }
      ctx.fillStyle = css(color);
      ctx.fillText(text, x, y);
      return { x, y, width, height, text };
    });
  }
}

function css(rgb) {
  return `#${(rgb & 0xffffff).toString(16).padStart(6, "0")}`;
}
