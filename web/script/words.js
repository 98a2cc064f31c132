// The words of the viewer and of the game page, in the pages' two languages.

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

// The game page's words.
const PLAY_WORDS = {
  ja: {
    failed: "ゲームを読み込めませんでした",
    ok: "OK",
    fullScreen: "全画面",
    ended: "ゲームを終了しました。表は保存しました。",
    again: "もう一度遊ぶ",
    refused: "このブラウザは保存を許していません。表と記録は残りませんが、そのまま遊べます。",
    full: "このブラウザの保存領域がいっぱいです。表と記録は残りませんが、そのまま遊べます。",
    records: "このブラウザのゲーム記録",
    none: "ゲームオーバーまで遊ぶと、ここに記録が残ります（最新の20件）。",
    name: "名前",
    send: "ランキングに送る",
    download: ".pmr",
    sending: "送っています…",
    sent: (place, proven) => `${place} 位で載りました${proven ? "（証明済）" : ""}: `,
    entry: "ランキングのページ",
    refusedBy: {
      409: "この記録はもうランキングにあります。",
      422: "ランキングがこの記録を受け付けませんでした。",
      429: "送るのが続きすぎました。1分ほど待ってから送ってください。",
      503: "ランキングが混み合っています。しばらくしてから送ってください。",
    },
    other: (status) => `送れませんでした（${status}）。`,
    offline: "ランキングにつながりません。あとで送れます。",
    kept: "記録はこのブラウザに残っています。",
    needName: "名前を入れてください。",
    score: (score) => `${score} 点`,
  },
  en: {
    failed: "The game could not be loaded",
    ok: "OK",
    fullScreen: "Full screen",
    ended: "The game has ended. The table is saved.",
    again: "Play again",
    refused: "This browser does not allow storage. The table and records will not be kept, but you can play on.",
    full: "This browser's storage is full. The table and records will not be kept, but you can play on.",
    records: "Game records in this browser",
    none: "Play to game over and the record stays here (the latest 20).",
    name: "Name",
    send: "Send to the ranking",
    download: ".pmr",
    sending: "Sending…",
    sent: (place, proven) => `On the board at place ${place}${proven ? " (proven)" : ""}: `,
    entry: "its page on the ranking",
    refusedBy: {
      409: "This record is on the ranking already.",
      422: "The ranking did not accept this record.",
      429: "Too many sent in a row. Wait a minute, then send it.",
      503: "The ranking is busy. Send it again in a while.",
    },
    other: (status) => `It could not be sent (${status}).`,
    offline: "The ranking cannot be reached. You can send it later.",
    kept: "The record stays in this browser.",
    needName: "Enter a name.",
    score: (score) => `${score} points`,
  },
};

export function playWordsFor(lang) {
  return PLAY_WORDS[lang === "en" ? "en" : "ja"];
}
