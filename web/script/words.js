// The viewer's words, in the page's two languages.

const WORDS = {
  ja: {
    play: "再生",
    pause: "一時停止",
    speed: "速さ",
    seek: "フレーム",
    prove: "ここで証明する",
    proving: "証明しています…",
    proven: "このブラウザでも証明済",
    differs: (f) => `フレーム ${f} で記録の検査値と食い違いました`,
    digestDiffers: "記録のダイジェストがこの記録と食い違いました",
    unreadable: (why) => `記録を読めません: ${why}`,
    failed: "ビューアを読み込めませんでした",
    watching: "見ながら証明しています",
  },
  en: {
    play: "Play",
    pause: "Pause",
    speed: "Speed",
    seek: "Frame",
    prove: "Prove it here",
    proving: "Proving…",
    proven: "Proven in this browser too",
    differs: (f) => `The record's check values part at frame ${f}`,
    digestDiffers: "The record's digest differs from this record's",
    unreadable: (why) => `The record cannot be read: ${why}`,
    failed: "The viewer could not be loaded",
    watching: "Proving while you watch",
  },
};

// The words of the page's language (its data-lang): English for "en",
// Japanese otherwise.
export function wordsFor(lang) {
  return WORDS[lang === "en" ? "en" : "ja"];
}
