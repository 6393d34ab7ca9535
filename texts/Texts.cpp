/*
 * Supplies the display texts of the program by id in two languages. The Japanese table lists one
 * entry per TextId, in the enum's order, and a compile-time check enforces this so a lookup is a
 * plain index. The English table may come in any order; on first use it is spread into an array
 * indexed by id, with null where it lacks a text. The current language is a process-wide atomic
 * set by SetTextLanguage. TextUtf8 reads it on every call and falls back to the Japanese text when
 * English has none. FormatUtf8 and FormatText replace %1 to %9 in a pattern with the given
 * arguments.
 */
#include "texts/Texts.h"

#include "texts/TextTable.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <iterator>

namespace {

// Every display text in Japanese, in the order of TextId. Menu item texts are the program's own
// and stay as they are.
constexpr TextEntry kTexts[] = {
    {TextId::AppName, "Melvora"},
    {TextId::MessageCaption, "Melvora"},
    {TextId::AlreadyRunning, "Melvora はすでに起動しています。"},
    {TextId::LockFileFailedFormat,
     "Melvora を起動できません。ロックファイル %1 を作成できません (%2)。"},
    {TextId::AboutCaption, "Melvora のﾊﾞｰｼﾞｮﾝ情報"},
    {TextId::AboutVersionFormat, "%1 ﾊﾞｰｼﾞｮﾝ %2"},
    {TextId::AboutCopyright, "両手で弾くピアノ練習プログラム"},
    {TextId::ButtonOk, "OK"},
    {TextId::ButtonCancel, "ｷｬﾝｾﾙ"},
    {TextId::MenuFile, "ﾌｧｲﾙ(&F)"},
    {TextId::MenuFileNew, "新規作成(&N)\tCtrl+N"},
    {TextId::MenuFileOpen, "開く(&O)...\tCtrl+O"},
    {TextId::MenuFileSave, "上書き保存(&S)\tCtrl+S"},
    {TextId::MenuFileSaveAs, "名前を付けて保存(&A)..."},
    {TextId::MenuFileExit, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"},
    {TextId::MenuView, "表示(&V)"},
    {TextId::MenuViewToolBar, "ﾂｰﾙ ﾊﾞｰ(&T)"},
    {TextId::MenuViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
    {TextId::MenuSample, "ｻﾝﾌﾟﾙ(&S)"},
    {TextId::MenuHelp, "ﾍﾙﾌﾟ(&H)"},
    {TextId::MenuHelpFinder, "ﾄﾋﾟｯｸの検索(&H)"},
    {TextId::MenuHelpAbout, "Melvora のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
    {TextId::BandPlay, "演奏"},
    {TextId::BandSettings, "設定"},
    {TextId::BandMeasures, "小節"},
    {TextId::BandEntry, "入力"},
    {TextId::MeasureLabelInitial, "小節番号"},
    {TextId::MeasureLabelFormat, "%1 小節"},
    {TextId::MeasureBarTip, "小節の選択 (右端で小節を追加)"},
    {TextId::StatusReady, "ﾚﾃﾞｨ"},
    {TextId::IndicatorKana, "ｶﾅ"},
    {TextId::IndicatorCaps, "CAP"},
    {TextId::IndicatorNum, "NUM"},
    {TextId::IndicatorScrl, "SCRL"},
    {TextId::HelpCaption, "Melvora のﾍﾙﾌﾟ"},
    {TextId::HelpText,
     "Melvora は両手で弾くピアノ曲を小節ごとに入力し、鍵盤表示と運指を見ながら"
     "演奏を聴くための練習プログラムです。\n\n"
     "・楽譜の上をクリックすると音符を入力します。Shift+クリックで削除、"
     "ダブルクリックで手と指番号を設定します。\n"
     "・下の小節バーで小節を選びます。最後の小節で右矢印を押すと小節を追加します。\n"
     "・再生ボタンで演奏し、鍵盤表示に切り替わります。楽譜編集ボタンで楽譜に戻ります。\n"
     "・ﾂｰﾙ ﾊﾞｰのボタンにマウスを置くと、その機能が表示されます。"},
    {TextId::MidiOpenFailed, "MIDI 出力を開けません。Melvora を終了します。"},
    {TextId::SaveChangesFormat, "%1 への変更を保存しますか?"},
    {TextId::OpenDialogCaption, "開く"},
    {TextId::SaveDialogCaption, "名前を付けて保存"},
    {TextId::IntegerRangeFormat, "%1 から %2 までの整数を入力してください。"},
    {TextId::IntegerRequired, "整数を入力してください。"},
    {TextId::PromptFileNew, "新規にﾌｧｲﾙを作成"},
    {TextId::TipFileNew, "新規ﾌｧｲﾙ"},
    {TextId::PromptFileOpen, "既存のﾌｧｲﾙを開く"},
    {TextId::TipFileOpen, "開く"},
    {TextId::PromptFileSave, "開いているﾌｧｲﾙを上書きして保存"},
    {TextId::TipFileSave, "上書き保存"},
    {TextId::PromptFileSaveAs, "開いているﾌｧｲﾙに名前を付けて保存"},
    {TextId::TipFileSaveAs, "名前を付けて保存"},
    {TextId::PromptAppAbout, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示"},
    {TextId::TipAppAbout, "ﾊﾞｰｼﾞｮﾝ情報"},
    {TextId::PromptAppExit, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示"},
    {TextId::TipAppExit, "終了"},
    {TextId::PromptHelpFinder, "ﾍﾙﾌﾟの目次を表示"},
    {TextId::TipHelpFinder, "ﾍﾙﾌﾟの目次"},
    {TextId::PromptContextHelp, "ｸﾘｯｸしたﾎﾞﾀﾝ、ﾒﾆｭｰ、ｳｨﾝﾄﾞｳのﾍﾙﾌﾟを表示"},
    {TextId::TipContextHelp, "ﾍﾙﾌﾟ"},
    {TextId::PromptHelp, "ﾍﾙﾌﾟを表示"},
    {TextId::TipHelp, "ﾍﾙﾌﾟ"},
    {TextId::PromptViewToolbar, "ﾂｰﾙ ﾊﾞｰの表示/非表示"},
    {TextId::TipViewToolbar, "ﾂｰﾙ ﾊﾞｰの表示切り替え"},
    {TextId::PromptViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"},
    {TextId::TipViewStatusBar, "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え"},
    {TextId::PromptSample, "ｻﾝﾌﾟﾙ曲を読み込む"},
    {TextId::TipSample, "ｻﾝﾌﾟﾙ"},
    {TextId::PromptSuggestFingering, "指番号のない音符すべてに運指を提案します"},
    {TextId::PromptPlay, "曲の最初から (続きから) 演奏"},
    {TextId::TipPlay, "演奏"},
    {TextId::PromptPlayRange, "指定した範囲の小節をくり返し演奏"},
    {TextId::TipPlayRange, "範囲をくり返し演奏"},
    {TextId::PromptPlayList, "複数の曲ﾌｧｲﾙを続けて演奏"},
    {TextId::TipPlayList, "連続演奏"},
    {TextId::PromptStop, "演奏を停止"},
    {TextId::TipStop, "停止"},
    {TextId::PromptMagnifier, "鍵盤表示の大きさを切り替え"},
    {TextId::TipMagnifier, "鍵盤の拡大/縮小"},
    {TextId::PromptScoreEdit, "鍵盤表示から楽譜の編集に戻る"},
    {TextId::TipScoreEdit, "楽譜編集"},
    {TextId::PromptClef, "小節の音部記号を設定"},
    {TextId::TipClef, "音部記号"},
    {TextId::PromptKeySignature, "小節の調号を設定"},
    {TextId::TipKeySignature, "調号"},
    {TextId::PromptTimeSignature, "小節の拍子を設定"},
    {TextId::TipTimeSignature, "拍子"},
    {TextId::PromptTempo, "曲のﾃﾝﾎﾟを設定"},
    {TextId::TipTempo, "ﾃﾝﾎﾟ"},
    {TextId::PromptInstrument, "楽器とｵｸﾀｰﾌﾞを設定"},
    {TextId::TipInstrument, "楽器"},
    {TextId::PromptMeasureDelete, "小節を削除"},
    {TextId::TipMeasureDelete, "小節の削除"},
    {TextId::PromptMeasureInsert, "小節を挿入"},
    {TextId::TipMeasureInsert, "小節の挿入"},
    {TextId::PromptMeasureCopy, "小節をｺﾋﾟｰ"},
    {TextId::TipMeasureCopy, "小節のｺﾋﾟｰ"},
    {TextId::PromptMeasureMove, "小節を移動"},
    {TextId::TipMeasureMove, "小節の移動"},
    {TextId::PromptNextPreview, "次の小節の始まりを表示"},
    {TextId::TipNextPreview, "次の小節 (NEXT)"},
    {TextId::PromptAccSharp, "入力する音符に ♯ を付ける"},
    {TextId::TipAccSharp, "♯ (ｼｬｰﾌﾟ)"},
    {TextId::PromptAccFlat, "入力する音符に ♭ を付ける"},
    {TextId::TipAccFlat, "♭ (ﾌﾗｯﾄ)"},
    {TextId::PromptAccNatural, "入力する音符に ♮ を付ける"},
    {TextId::TipAccNatural, "♮ (ﾅﾁｭﾗﾙ)"},
    {TextId::PromptAccNone, "入力する音符に臨時記号を付けない"},
    {TextId::TipAccNone, "臨時記号なし"},
    {TextId::PromptLenClear, "入力する音の長さを 0 にする"},
    {TextId::TipLenClear, "長さをｸﾘｱ"},
    {TextId::PromptLenHalf, "入力する音の長さに 2 分音符を加える"},
    {TextId::TipLenHalf, "+2 分音符"},
    {TextId::PromptLenQuarter, "入力する音の長さに 4 分音符を加える"},
    {TextId::TipLenQuarter, "+4 分音符"},
    {TextId::PromptLenEighth, "入力する音の長さに 8 分音符を加える"},
    {TextId::TipLenEighth, "+8 分音符"},
    {TextId::PromptLenSixteenth, "入力する音の長さに 16 分音符を加える"},
    {TextId::TipLenSixteenth, "+16 分音符"},
    {TextId::PromptLenThirtySecond, "入力する音の長さに 32 分音符を加える"},
    {TextId::TipLenThirtySecond, "+32 分音符"},
    {TextId::PromptTriplet, "3 連符の入力を切り替え"},
    {TextId::TipTriplet, "3 連符"},
    {TextId::DocUnknownHeader,
     "このファイルは Melvora の曲ファイルではありません。新しい曲を開始します。"},
    {TextId::DocReadFailed, "ファイルを読み込めません。"},
    {TextId::DocFileTruncated,
     "曲ファイルが途中で切れているため、読み込めません。現在の曲はそのままです。"},
    {TextId::DocFileDamaged,
     "曲ファイルが壊れているため、読み込めません。現在の曲はそのままです。"},
    {TextId::DocWriteFailed, "曲を保存できませんでした。元のファイルは変更されていません。"},
    {TextId::DocSongTooLargeFormat,
     "この曲は大きすぎるため保存できません。保存すると、次に開くときに読み込めないファイルに"
     "なります。曲にできるのは %1 小節まで、鍵盤の動き (打鍵と離鍵、グリッサンドの一音ずつを"
     "含む) は %2 回までです。小節か音符を減らしてから保存してください。元のファイルは変更されて"
     "いません。"},
    {TextId::DocFileReadOnly, "このファイルは書き込みが禁止されているため、上書き保存できません。"
                              "「名前を付けて保存」で別のファイルに保存してください。"},
    {TextId::DocLegacySaveQuestion,
     "この曲は古い形式のファイルから読み込まれました。新しい形式で保存すると、"
     "古いバージョンでは開けなくなります。保存しますか?"},
    {TextId::DocSampleQuestion, "サンプル曲を読み込みますか?"},
    {TextId::DocSampleDamaged,
     "サンプル曲が壊れているため、読み込めません。新しい曲を開始します。"},
    {TextId::RecoveryQuestionFormat,
     "前回の終了時に保存されていなかった曲「%1」の変更が残っています。\n%2\n"
     "この変更を復元しますか? (「いいえ」を選ぶと、残っている変更は破棄されます。)"},
    {TextId::RecoveryFolderNotOwn, "ほかのユーザーのフォルダです"},
    {TextId::RecoveryFolderUnusableFormat,
     "編集内容を万一に備えて保存するフォルダ %1 を使えません (%2)。"
     "このままでは、異常終了したときに編集内容を復元できません。"},
    {TextId::UntitledTitle, "無題"},
    {TextId::SampleSongTitle, "サンプル曲 - メヌエット ト長調"},
    {TextId::SongFileFilter, "Melvora 曲ファイル (*.mvr *.mvl);;すべてのファイル (*)"},
    {TextId::NotARegularFile, "通常のファイルではありません"},
    {TextId::FileTooLarge, "ファイルが大きすぎます"},
    {TextId::FileReadOnly, "書き込みが禁止されたファイルです"},
    {TextId::SongHasNoNotes, "曲に音符がありません。"},
    {TextId::MidiFileWriteFailedFormat, "MIDI ファイルを書き込めません (%1)。"},
    {TextId::AudioFileWriteFailedFormat, "音声ファイルを書き込めません (%1)。"},
    {TextId::SongPlayFailed, "曲を再生できません。"},
    {TextId::SongTooLongToRender, "曲が長すぎるため書き出せません。"},
    {TextId::AudioFileWriteFailed, "音声ファイルに書き込めません。"},
    {TextId::AudioFileWriteStoppedFormat,
     "音声ファイル %1 に書き込めなくなったため、録音を止めました (%2)。"
     "ファイルには、それまでに録音した音が残っています。"},
    {TextId::AudioFileNotWritten, "音声ファイルを書き込めません。"},
    {TextId::ExportMidiUsage, "使い方: melvora --export-midi 曲ファイル 出力.mid"},
    {TextId::RenderUsage, "使い方: melvora --render 曲ファイル 出力.wav"},
    {TextId::RenderFiguresFormat, "%1 秒 (実時間の %2 倍の速さ)"},
    {TextId::SuggestFingeringUsage,
     "使い方: melvora --suggest-fingering [--replace-all] 入力 出力\n"
     "(入力と出力は、どちらも曲ファイルか、どちらも .csv の音符リスト)"},
    {TextId::FingeringCsvMismatch,
     "入力と出力は、どちらも曲ファイルか、どちらも .csv の音符リストにしてください。"},
    {TextId::FingeringCsvBadRowFormat, "%1 行目は音符として読めません。"},
    {TextId::FingeringDoneFormat, "%1 個の音符に運指を付けました。"},
    {TextId::FingeringNothingToDo, "運指のない音符はありません。"},
    {TextId::MenuFingering, "運指(&G)"},
    {TextId::MenuSuggestFingering, "運指を提案(&F)"},
    {TextId::TipSuggestFingering, "運指を提案"},
    {TextId::MenuRefingerAll, "すべての運指を付け直す(&A)"},
    {TextId::PromptRefingerAll, "入力済みのものも含め、すべての音符の運指を付け直します"},
    {TextId::TipRefingerAll, "すべての運指を付け直す"},
    {TextId::RefingerAllQuestion,
     "すべての音符の運指を付け直します。入力済みの指番号も置き換わります。よろしいですか?"},
    {TextId::SynthName, "内蔵シンセサイザー (FluidSynth)"},
    {TextId::SoundFontNotFoundFormat,
     "General MIDI のサウンドフォントが見つかりません。探した場所: %1。"
     "パッケージ timgm6mb-soundfont か fluid-soundfont-gm を入れるか、"
     "--soundfont でサウンドフォントのファイルを指定してください。"},
    {TextId::SoundFontUnreadableFormat,
     "サウンドフォント %1 を読めません (ファイルがないか読み取りが許されていません)。"
     "--soundfont で別のファイルを指定してください。"},
    {TextId::SynthSettingsFailed,
     "シンセサイザーを初期化できません (FluidSynth の設定を作れません)。"},
    {TextId::SynthInitFailedFormat, "シンセサイザーを初期化できません: %1"},
    {TextId::SoundFontLoadFailedFormat,
     "サウンドフォント %1 を読み込めません%2。"
     "--soundfont で別の General MIDI サウンドフォントを指定してください。"},
    {TextId::SoundFontNotFoundWindowFormat,
     "General MIDI のサウンドフォントが見つかりません。探した場所: %1。"
     "パッケージ timgm6mb-soundfont か fluid-soundfont-gm を入れるか、"
     "ﾂｰﾙ → 音の出力 でサウンドフォントのファイルを選んでください。"},
    {TextId::SoundFontUnreadableWindowFormat,
     "サウンドフォント %1 を読めません (ファイルがないか読み取りが許されていません)。"
     "ﾂｰﾙ → 音の出力 で別のファイルを選んでください。"},
    {TextId::SoundFontLoadFailedWindowFormat,
     "サウンドフォント %1 を読み込めません%2。"
     "ﾂｰﾙ → 音の出力 で別の General MIDI サウンドフォントを選んでください。"},
    {TextId::SettingTooLongFormat, "設定 %1 の値が長すぎるため (%2 バイト)、使いません。"},
    {TextId::SettingVolumeClampedFormat,
     "設定の音量 %1 は 0〜100 の範囲の外にあるため、%2 にしました。"},
    {TextId::AudioFileOpenFailedFormat,
     "音声ファイル %1 を作れません: %2。書き込める場所のパスを --audio-file で指定してください。"},
    {TextId::AudioFileIgnoredForPortFormat,
     "--audio-file は内蔵シンセサイザーの音だけを録音します。MIDI ポート \"%1\" に出力するので、"
     "音声ファイル %2 は作りません。"},
    {TextId::AudioWriterThreadFailed, "音声ファイルに書き込むスレッドを起動できません。"},
    {TextId::AudioDriverFailed, "起動できません"},
    {TextId::ListSeparator, "、"},
    {TextId::NoAudioDrivers,
     "この FluidSynth には PulseAudio、PipeWire、ALSA のどのドライバもありません"},
    {TextId::SynthNoSoundFormat,
     "シンセサイザーの音を出せません。サウンドデバイスかサウンドサーバーが見つかりません。"
     "試したオーディオドライバ: %1。"
     "サウンドサーバー (PulseAudio か PipeWire) を起動するかサウンドデバイスを"
     "つないでください。音を出さずに使うには --audio-file で WAV ファイルに録音するか、"
     "--midi-out で外部 MIDI ポートを選んでください (--list-midi-outputs で一覧)。"},
    {TextId::MidiPortUnusableFormat, "MIDI ポートを使えません: %1"},
    {TextId::AlsaSequencerNoPermission,
     "ALSA シーケンサー /dev/snd/seq を使う権限がないので外部 MIDI ポートは使えません。"
     "ユーザーを audio グループに入れて、ログインし直してください。"},
    {TextId::AlsaSequencerMissing,
     "ALSA シーケンサーがありません (/dev/snd/seq がない) ので外部 MIDI ポートは使えません。"
     "カーネルモジュール snd-seq を読み込む (modprobe snd-seq) か、内蔵シンセサイザーを"
     "使ってください。"},
    {TextId::MidiPortNotFoundFormat,
     "MIDI ポート \"%1\" が見つかりません。--list-midi-outputs で使えるポートを確かめてください。"},
    {TextId::MidiPortOpenFailedFormat, "MIDI ポート \"%1\" を開けません: %2"},
    {TextId::MidiPortOpenErrorFormat, "MIDI ポートを開けません: %1"},
    {TextId::LabelFontFace, "IPAGothic"},
    {TextId::RulerSharp, "ｼｬｰﾌﾟ"},
    {TextId::RulerFlat, "ﾌﾗｯﾄ"},
    {TextId::RulerNatural, "ﾅﾁｭﾗﾙ"},
    {TextId::RulerNone, "ﾅｼ"},
    {TextId::RulerTriplet, "3連符"},
    {TextId::NoteDialogCaption, "音符"},
    {TextId::NoteHandGroup, "手"},
    {TextId::NoteHandRight, "右手"},
    {TextId::NoteHandLeft, "左手"},
    {TextId::NoteFingerGroup, "指"},
    {TextId::NoteFingerNone, "なし"},
    {TextId::NoteStaccato, "ｽﾀｯｶｰﾄ"},
    {TextId::NoteHalfSpeed, "半速"},
    {TextId::NoteOctaveUp, "ｵｸﾀｰﾌﾞ上"},
    {TextId::NoteOctaveUpClash,
     "1 オクターブ上げると、同じ時に鳴っている同じ高さの音符と重なります。"
     "オクターブ上げは取り消しました。"},
    {TextId::LinkDialogCaption, "音符のつながり"},
    {TextId::LinkGroup, "つなぎ方"},
    {TextId::LinkChoiceLink, "ﾘﾝｸ"},
    {TextId::LinkChoiceGlide, "ｸﾞﾘｯｻﾝﾄﾞ"},
    {TextId::LinkChoiceSeparate, "切り離す"},
    {TextId::LinkAlreadyLinked, "2 つの音符はすでに同じリンクでつながっています。"},
    {TextId::LinkAlreadyGlided, "2 つの音符はすでに同じグリッサンドでつながっています。"},
    {TextId::LinkNotFollowing, "2 つの音符は間を空けずに続いていないので、つなげられません。"},
    {TextId::LinkNotJoined, "2 つの音符は同じつながりに入っていません。"},
    {TextId::LinkNumbersFull,
     "この小節ではこれ以上つながりを作れません。ほかのつながりを切り離してください。"},
    {TextId::PlayNothingToPlay,
     "この曲には音符がないので演奏できません。楽譜に音符を入力してから演奏してください。"},
    {TextId::PlayMidiOutUnavailable,
     "MIDI 出力が使えないため演奏できません。Melvora を起動し直すか、"
     "--midi-out で別の出力を選んでください。"},
    {TextId::PlayWaitingForSynth, "音源を準備しています…"},
    {TextId::PlayStartAlreadyRunning, "すでに演奏中です。"},
    {TextId::PlayStartNothingLeft,
     "演奏を始められません。この位置から先に演奏する音符がありません。"
     "小節バーで前の小節を選ぶか、楽譜編集に戻って音符を入力してください。"},
    {TextId::PlayStartNoTimer, "演奏を始められません。演奏用のタイマーを作れませんでした "
                               "(メモリーが足りないか、システムの制限に達しています)。"
                               "ほかのプログラムを閉じてから、もう一度演奏してください。"},
    {TextId::PlayStartFailedFormat, "演奏を始められません (エラー %1)。"},
    {TextId::PlaySongTooLargeFormat,
     "この曲は大きすぎるため演奏できません。演奏できるのは %1 小節まで、鍵盤の動き "
     "(打鍵と離鍵、グリッサンドの一音ずつを含む) は %2 回までです。"
     "小節か音符を減らしてから演奏してください。"},
    {TextId::PlayRangeCaption, "演奏範囲の指定"},
    {TextId::PlayRangeFirstLabel, "最初の小節:"},
    {TextId::PlayRangeLastLabel, "最後の小節:"},
    {TextId::PlayRangeUnit, "小節目"},
    {TextId::PlayRangeFirstBeyondFormat,
     "最初の小節 (%1) が曲の最後の小節 (%2) より後ろです。%2 以下の番号を指定してください。"},
    {TextId::PlayRangeLastBeyondFormat,
     "最後の小節 (%1) が曲の最後の小節 (%2) より後ろです。%2 以下の番号を指定してください。"},
    {TextId::PlayRangeReversed,
     "最初の小節が最後の小節より後ろにあります。最初の小節には最後の小節以下の番号を"
     "指定してください。"},
    {TextId::PlayRangeNoNotes,
     "指定した範囲の小節には音符がありません。音符のある小節を含む範囲を指定してください。"},
    {TextId::PlaylistCaption, "連続再生する曲の選択"},
    {TextId::PlaylistLabel, "選択ファイル名"},
    {TextId::PlaylistAddAll, "全ﾌｧｲﾙ追加"},
    {TextId::PlaylistRemoveAll, "全ﾌｧｲﾙ除外"},
    {TextId::PlaylistRemoveOne, "単一ﾌｧｲﾙ除外"},
    {TextId::PlaylistMoveUp, "ﾌｧｲﾙ上移動"},
    {TextId::PlaylistMoveDown, "ﾌｧｲﾙ下移動"},
    {TextId::PlaylistOk, "OK"},
    {TextId::PlaylistCancel, "キャンセル"},
    {TextId::PlaylistRandom, "ﾗﾝﾀﾞﾑ再生"},
    {TextId::PlaylistFolderLabel, "フォルダ:"},
    {TextId::PlaylistSkippedFormat, "再生できない曲を飛ばしました: %1 (%2)"},
    {TextId::PlaylistNothingPlayable,
     "プレイリストのどの曲も再生できないため、連続再生を終了します。"
     "曲ファイルがあるか、音符が入っているかを確かめてください。"},
    {TextId::PlaylistReasonNoNotes, "音符がありません"},
    {TextId::PlaylistReasonNotASong, "Melvora の曲ファイルではありません"},
    {TextId::PlaylistReasonDamaged, "ファイルが壊れています"},
    {TextId::ImportReadFailed, "楽譜ファイルを読み込めません。"},
    {TextId::ImportUnknownFormat, "MusicXML ファイルでも MIDI ファイルでもありません。"},
    {TextId::ImportDamaged, "楽譜ファイルが壊れています。"},
    {TextId::ImportUnsupported, "この種類の楽譜ファイルには対応していません。"},
    {TextId::ImportTooLarge, "楽譜ファイルが大きすぎます (読み込める上限を超えています)。"},
    {TextId::ImportNoNotes, "楽譜ファイルに演奏できる音符がありません。"},
    {TextId::ImportSummaryFormat, "%1 小節、右手 %2 音、左手 %3 音を読み込みました。"},
    {TextId::ImportNoticeGraceNotes, "装飾音 %1 個は省きました。"},
    {TextId::ImportNoticeTiming, "音符 %1 個の位置や長さを近い値にしました。"},
    {TextId::ImportNoticePitch, "五線に置けない音符 %1 個は省きました。"},
    {TextId::ImportNoticeTies, "タイ %1 個はつなげられませんでした。"},
    {TextId::ImportNoticeTiesChained,
     "次の小節より先まで続くタイ %1 個は、小節ごとの音符をリンクでつなぎました。"},
    {TextId::ImportNoticeRepeats, "繰り返しは書かれたとおり 1 回だけ演奏します。"},
    {TextId::ImportNoticePartsMerged,
     "両手の鍵盤パートがないため、%1 パートをまとめて右手と左手に分けました。"},
    {TextId::ImportNoticePartsIgnored, "鍵盤パート以外の %1 パートは省きました。"},
    {TextId::ImportNoticePercussion, "打楽器の音符 %1 個は省きました。"},
    {TextId::ImportNoticeTempo, "テンポの変更 %1 か所は使わず、最初のテンポで演奏します。"},
    {TextId::ImportNoticeDuplicates, "同時に同じ鍵盤を弾く音符 %1 個を 1 つにまとめました。"},
    {TextId::ImportNoticeLengths, "長すぎる音符 %1 個を短くしました。"},
    {TextId::ImportNoticeClefs, "音部記号 %1 か所をト音記号かヘ音記号にしました。"},
    {TextId::ImportNoticeCueNotes,
     "キュー音符 %1 個（第 %2 小節から）は鳴らさず、その長さだけ時間を進めました。"},
    {TextId::ImportNoticeHandsSplit, "音符 %1 個を音の流れに沿って右手と左手に分けました。"},
    {TextId::ImportNoFingering, "この楽譜には運指がありません。"},
    {TextId::ImportInstrumentFormat, "楽器: %1（プログラム %2）"},
    {TextId::ImportOfferPianoFormat,
     "この曲は %1 の音で演奏されます。ピアノ（%2）の音に替えますか?"},
    {TextId::ImportOfferFingeringFormat, "指番号のない音符 %1 個に運指を提案しますか?"},
    {TextId::ImportUsage, "使い方: melvora --import 楽譜ファイル 出力.mvr"},
    {TextId::ImportWrittenFormat, "%1 に保存しました。"},
    {TextId::JudgeUsage, "使い方: melvora --judge 演奏.mid 曲 [--hands right|left|both] "
                         "[--speed パーセント] [--json]"},
    {TextId::JudgeBadHandsFormat,
     "--hands の値 \"%1\" は使えません。right、left、both のどれかを指定してください。"},
    {TextId::JudgeBadSpeedFormat,
     "--speed の値 \"%1\" は使えません。25 から 150 までの整数 (パーセント) を指定してください。"},
    {TextId::JudgePerformanceUnreadable, "演奏ファイルを読み込めません。"},
    {TextId::JudgePerformanceDamaged, "演奏ファイルが標準 MIDI ファイルでないか、壊れています。"},
    {TextId::JudgePerformanceEmpty, "演奏ファイルに弾いた音がありません。"},
    {TextId::JudgeNoPractisedNotes, "練習する手には弾く音符がありません。"},
    {TextId::JudgeColumns, "小節 正解 早い 遅い ミス 誤り 平均のずれ(ms)"},
    {TextId::JudgeTotalFormat, "合計: 正解 %1、早い %2、遅い %3、ミス %4、誤り %5、"
                               "平均のずれ %6 ms、正確さ %7 %"},
    {TextId::HistoryDamagedFormat,
     "練習の記録 %1 が壊れていたため、%2 に移して新しく記録を始めます。"},
    {TextId::HistoryUnreadableFormat, "練習の記録 %1 を読み込めません (%2)。"},
    {TextId::HistoryWriteFailedFormat, "練習の記録 %1 を保存できません (%2)。"},
    {TextId::ResultsCaption, "練習の結果"},
    {TextId::ResultsByMeasure, "小節ごとの正確さ (赤: いちばん弱い小節)"},
    {TextId::ResultsHistory, "これまでの正確さ"},
    {TextId::ResultsPractiseWeakestFormat, "弱い小節 %1–%2 を練習する"},
    {TextId::ResultsNothingWeak, "どの小節も間違いなく弾けました"},
    {TextId::ResultsRangeSetFormat, "再生範囲を %1–%2 小節にしました。"},
    {TextId::ResultsClose, "閉じる"},
    {TextId::OpenFileFilter,
     "曲ファイルと楽譜 (*.mvr *.mvl *.musicxml *.xml *.mxl *.mid *.midi);;"
     "Melvora 曲ファイル (*.mvr *.mvl);;"
     "楽譜 MusicXML・MIDI (*.musicxml *.xml *.mxl *.mid *.midi);;すべてのファイル (*)"},
    {TextId::MeasureDeleteCaption, "小節の削除"},
    {TextId::MeasureInsertCaption, "小節の挿入"},
    {TextId::MeasureCopyCaption, "小節のコピー"},
    {TextId::MeasureMoveCaption, "小節の移動"},
    {TextId::MeasureDeleteInstruction, "削除する小節の範囲を指定します。"},
    {TextId::MeasureInsertInstruction, "空の小節を挿入する位置を選びます。"},
    {TextId::MeasureCopyInstruction, "範囲をコピー先の前に複写します。"},
    {TextId::MeasureMoveInstruction, "範囲を移動先の前に移します。"},
    {TextId::MeasureRangeGroup, "範囲"},
    {TextId::MeasureFromLabel, "小節目から"},
    {TextId::MeasureToLabel, "小節目まで"},
    {TextId::MeasureTargetLabel, "挿入する位置"},
    {TextId::MeasureBeforeLabel, "小節の前"},
    {TextId::MeasureFirstTooLarge, "最初の小節の番号が小節の数を超えています。"},
    {TextId::MeasureLastTooLarge, "最後の小節の番号が小節の数を超えています。"},
    {TextId::MeasureRangeReversed, "最初の小節が最後の小節より後ろにあります。"},
    {TextId::MeasureTargetTooLarge, "挿入する位置の小節番号が小節の数を超えています。"},
    {TextId::MeasureTargetInRange, "移動先が移動する範囲の中にあります。"},
    {TextId::ClefCaption, "音部記号"},
    {TextId::ClefUpperGroup, "上の段"},
    {TextId::ClefLowerGroup, "下の段"},
    {TextId::ClefTreble, "ト音記号"},
    {TextId::ClefBass, "ヘ音記号"},
    {TextId::KeySignatureCaption, "調号"},
    {TextId::KeySignaturePrompt, "この小節の調号を選んでください。"},
    {TextId::KeySignatureNone, "なし"},
    {TextId::KeySignatureSharpsFormat, "♯ %1 個"},
    {TextId::KeySignatureFlatsFormat, "♭ %1 個"},
    {TextId::TimeSignatureCaption, "拍子"},
    {TextId::TimeSignaturePrompt, "この小節の拍子を選んでください。"},
    {TextId::TimeSignatureFormat, "%1/%2 拍子"},
    {TextId::TimeSignatureHasNotes,
     "音符のある小節の拍子は変更できません。先にこの小節の音符を削除してください。"},
    {TextId::TempoCaption, "テンポ"},
    {TextId::TempoPrompt, "1 分間の四分音符の数\n(10 から 500)"},
    {TextId::TempoOutOfRange, "テンポは 10 から 500 の間で指定してください。"},
    {TextId::InstrumentCaption, "音色"},
    {TextId::InstrumentGroup, "楽器"},
    {TextId::OctaveGroup, "オクターブ"},
    {TextId::OctaveNone, "そのまま"},
    {TextId::OctaveUp, "1 オクターブ上"},
    {TextId::OctaveDown, "1 オクターブ下"},
    {TextId::MenuTools, "ﾂｰﾙ(&T)"},
    {TextId::MenuToolsSoundOutput, "音の出力(&S)..."},
    {TextId::PromptSoundOutput,
     "音を出す先 (内蔵シンセサイザーか MIDI 機器) とサウンドフォント、音量を選びます"},
    {TextId::TipSoundOutput, "音の出力"},
    {TextId::OutputDialogCaption, "音の出力"},
    {TextId::OutputLabel, "出力先(&O):"},
    {TextId::OutputRefresh, "再検索(&R)"},
    {TextId::OutputPortMissingFormat, "%1 (接続されていません)"},
    {TextId::OutputPortCountFormat, "外部 MIDI ポート: %1 個"},
    {TextId::OutputNoPortsFormat, "外部 MIDI ポートはありません。%1"},
    {TextId::OutputSynthGroup, "内蔵シンセサイザー"},
    {TextId::SoundFontLabel, "ｻｳﾝﾄﾞﾌｫﾝﾄ(&F):"},
    {TextId::SoundFontAutoFormat, "自動 (%1)"},
    {TextId::SoundFontAutoNone, "自動 (見つかりません)"},
    {TextId::SoundFontBrowse, "参照(&B)..."},
    {TextId::SoundFontDialogCaption, "サウンドフォントを選ぶ"},
    {TextId::SoundFontFilter, "サウンドフォント (*.sf2 *.sf3);;すべてのファイル (*)"},
    {TextId::VolumeLabel, "音量(&V):"},
    {TextId::VolumeFormat, "%1 %"},
    {TextId::OutputTest, "試し弾き(&T)"},
    {TextId::OutputTestWhilePlaying, "演奏中は試し弾きできません。"},
    {TextId::OutputOpenFailedFormat, "出力 \"%1\" を開けません。"},
    {TextId::OutputSwitchFailedFormat,
     "選んだ出力を開けません。これまでの出力のまま続けます。\n\n%1"},
    {TextId::OutputStartupOfferFormat, "音の出力を開けません。\n\n%1\n\n別の出力を選びますか? "
                                       "[いいえ] を選ぶと Melvora を終了します。"},
    {TextId::OutputLostFormat, "音の出力 \"%1\" が使えなくなったので、演奏を止めました。\n\n%2\n\n"
                               "別の出力を選びますか?"},
    {TextId::SynthAudioStoppedFormat,
     "シンセサイザーの音が止まりました。%1 が使えなくなりました (%2)。"
     "サウンドサーバーかサウンドデバイスを確かめてください。"},
    {TextId::MidiPortGoneFormat,
     "MIDI ポート \"%1\" がなくなりました。機器の接続と電源を確かめてください。"},
    {TextId::MidiInPortNotFoundFormat,
     "MIDI 入力ポート \"%1\" が見つかりません。--list-midi-inputs "
     "で使えるポートを確かめてください。"},
    {TextId::MidiInPortGoneFormat,
     "MIDI 入力 \"%1\" "
     "がなくなったので、入力を「なし」にしました。機器の接続と電源を確かめてください。"},
    {TextId::InputGroup, "入力 (弾く人の鍵盤)"},
    {TextId::InputLabel, "入力(&I):"},
    {TextId::InputNone, "なし"},
    {TextId::InputComputerKeyboard, "ｺﾝﾋﾟｭｰﾀｰのｷｰﾎﾞｰﾄﾞ"},
    {TextId::InputEcho, "弾いた音を出力で鳴らす(&E)"},
    {TextId::InputOpenFailedFormat, "選んだ入力を開けません。入力は「なし」になります。\n\n%1"},
    {TextId::KeyboardInputStatusFormat,
     "ｷｰﾎﾞｰﾄﾞで演奏: Z～M と Q～P の 2 段、「,」/「.」で 1 ｵｸﾀｰﾌﾞ下 / 上 (今 %1)"},
    {TextId::MenuPractice, "練習(&P)"},
    {TextId::MenuPlayStop, "再生/停止"},
    {TextId::MenuMeasurePrev, "前の小節"},
    {TextId::MenuMeasureNext, "次の小節"},
    {TextId::MenuMeasureFirst, "最初の小節"},
    {TextId::MenuMeasureLast, "最後の小節"},
    {TextId::MenuSpeedUp, "速度を上げる (+5%)"},
    {TextId::MenuSpeedDown, "速度を下げる (-5%)"},
    {TextId::MenuRightHand, "右手: 演奏 → ミュート → 練習"},
    {TextId::MenuLeftHand, "左手: 演奏 → ミュート → 練習"},
    {TextId::HandPlay, "演奏"},
    {TextId::HandMute, "ミュート"},
    {TextId::HandPractise, "練習"},
    {TextId::PracticeSpeedLabel, "速度"},
    {TextId::PracticeRightHandFormat, "右手: %1"},
    {TextId::PracticeLeftHandFormat, "左手: %1"},
    {TextId::PracticeStatusFormat, "テンポ %1 ・ 速度 %2% ・ 右手 %3 ・ 左手 %4 ・ %5"},
    {TextId::MenuEdit, "編集(&E)"},
    {TextId::MenuEditUndo, "元に戻す(&U)\tCtrl+Z"},
    {TextId::MenuEditRedo, "やり直し(&R)\tCtrl+Y"},
    {TextId::MenuEditUndoFormat, "元に戻す: %1\tCtrl+Z"},
    {TextId::MenuEditRedoFormat, "やり直し: %1\tCtrl+Y"},
    {TextId::EditNoteEntry, "音符の入力"},
    {TextId::EditNoteDelete, "音符の削除"},
    {TextId::EditNoteLink, "音符の連結"},
    {TextId::EditNoteSettings, "音符の設定"},
    {TextId::EditMeasureDelete, "小節の削除"},
    {TextId::EditMeasureInsert, "小節の挿入"},
    {TextId::EditMeasureCopy, "小節のコピー"},
    {TextId::EditMeasureMove, "小節の移動"},
    {TextId::EditMeasureAppend, "小節の追加"},
    {TextId::EditClef, "音部記号"},
    {TextId::EditKeySignature, "調号"},
    {TextId::EditTimeSignature, "拍子"},
    {TextId::EditFingering, "運指の提案"},
    {TextId::EditImportFingering, "取り込んだ曲の運指"},
    {TextId::MenuViewFingers, "指番号の表示(&F)"},
    {TextId::MenuGoToMeasure, "小節へ移動(&G)...\tCtrl+G"},
    {TextId::GoToMeasureCaption, "小節へ移動"},
    {TextId::GoToMeasureLabel, "小節:"},
    {TextId::CliUsage, "使い方: %1 [オプション] [曲ファイル]"},
    {TextId::CliDescription, "Melvora: 両手で弾くピアノ練習プログラム"},
    {TextId::CliOptionsHeading, "オプション:"},
    {TextId::CliArgumentsHeading, "引数:"},
    {TextId::CliHelpFile, "開く曲ファイル (.mvr、.mvl)。"},
    {TextId::CliHelpHelp, "このヘルプを表示して終了します。"},
    {TextId::CliHelpVersion, "バージョンを表示して終了します。"},
    {TextId::CliHelpLang,
     "この実行の表示言語: ja (日本語) か en (英語)。ないときは設定で選んだ言語 (既定は日本語)。"},
    {TextId::CliHelpListMidiOutputs,
     "MIDI 出力 (内蔵シンセサイザーと MIDI ポート) を一覧表示して終了します。"},
    {TextId::CliHelpMidiOut,
     "PORT で演奏します: \"synth\" (内蔵シンセサイザー、既定)、--list-midi-outputs のポート番号か"
     "ポート名 (名前の一部でもよく、大文字小文字は区別しません)。"},
    {TextId::CliHelpSoundFont, "内蔵シンセサイザーの General MIDI サウンドフォント (.sf2/.sf3)。"},
    {TextId::CliHelpAudioFile,
     "内蔵シンセサイザーの音をサウンドカードではなく WAV ファイル PATH に書き出します。"},
    {TextId::CliHelpListMidiInputs,
     "入力 (コンピューターのキーボード、なし、MIDI 入力ポート) を一覧表示して終了します。"},
    {TextId::CliHelpMidiIn,
     "PORT から弾いた音を受け取ります: \"keyboard\" (コンピューターのキーボード)、\"none\"、"
     "--list-midi-inputs のポート番号かポート名。"},
    {TextId::CliHelpExportMidi,
     "曲 SONG を標準 MIDI ファイル OUT に書き出して終了します: --export-midi SONG OUT.mid"},
    {TextId::CliHelpRender,
     "曲 SONG を内蔵シンセサイザーで演奏し、その音を WAV ファイルに書き出して"
     "終了します: --render SONG OUT.wav"},
    {TextId::CliHelpImport,
     "楽譜 SCORE (MusicXML .musicxml/.xml/.mxl か標準 MIDI ファイル .mid) を読み込み、曲ファイルに"
     "書き出して終了します: --import SCORE OUT.mvr"},
    {TextId::CliHelpJudge,
     "標準 MIDI ファイルに録った演奏 PERFORMANCE を曲 SONG (曲ファイルか楽譜) と比べて採点し、"
     "小節ごとの結果と合計を出力して終了します: --judge PERFORMANCE.mid SONG "
     "[--hands right|left|both] [--speed パーセント] [--json]"},
    {TextId::CliHelpSuggestFingering,
     "指番号のない音符に指番号を提案して書き出し、終了します: --suggest-fingering [--replace-all] "
     "IN OUT。IN と OUT はどちらも曲ファイルか、どちらも CSV の音符表。--replace-all はすべての"
     "音符の指番号を付け直します。"},
    {TextId::CliHelpQuitWhenShown,
     "メイン ウィンドウが表示された時刻を出力して終了します (起動時間の測定)。"},
    {TextId::CliUnknownOptionFormat, "オプション %1 はありません。--help で一覧を表示します。"},
    {TextId::CliMissingValueFormat, "オプション %1 には値が必要です。"},
    {TextId::CliBadLanguageFormat, "言語 \"%1\" はありません。ja か en を指定してください。"},
    {TextId::CliWindowProgramFailedFormat, "ウィンドウのプログラム %1 を起動できません: %2"},
    {TextId::CliOneSongOnly, "開ける曲ファイルは 1 つだけです。"},
    {TextId::MenuViewLanguage, "言語(&L)"},
    {TextId::MenuLanguageJapanese, "日本語"},
    {TextId::MenuLanguageEnglish, "English"},
    {TextId::PromptViewLanguage, "画面の言語を選びます (次の起動から)"},
    {TextId::LanguageAtNextStart,
     "表示言語は次の起動から変わります。Melvora を終了して、もう一度起動してください。"},
    {TextId::MenuHelpManual, "使い方(&M)..."},
    {TextId::PromptHelpManual, "Melvora の使い方 (説明書) を表示"},
    {TextId::TipHelpManual, "使い方"},
    {TextId::ManualCaption, "Melvora の使い方"},
    {TextId::ManualFile, "qrc:/manual/ja/index.html"},
    {TextId::MenuMetronome, "メトロノーム"},
    {TextId::MenuCountIn, "カウントイン (1小節)"},
    {TextId::PracticeMetronomeButton, "拍"},
    {TextId::PracticeRightHandButton, "右"},
    {TextId::PracticeLeftHandButton, "左"},
    {TextId::MenuPracticeMode, "練習モードの切り替え"},
    {TextId::PracticeModePlain, "通常演奏"},
    {TextId::PracticeModeWait, "弾くまで待つ"},
    {TextId::PracticeModePlayAlong, "一緒に弾く"},
    {TextId::PracticeModePlainButton, "普"},
    {TextId::PracticeModeWaitButton, "待"},
    {TextId::PracticeModePlayAlongButton, "合"},
    {TextId::PracticeModeFormat, "練習モード: %1"},
};

// Count_ is the enum's final member, so its value is the number of real ids and sizes both lookup
// arrays.
constexpr size_t kTextCount = static_cast<size_t>(TextId::Count_);

// The table holds one non-empty text per id, at the index of its id.
constexpr bool TableMatchesIds() {
    // This is evaluated at compile time by the static_assert below. A TextId added to the enum
    // without a Japanese entry makes the sizes differ and fails the build.
    if (std::size(kTexts) != kTextCount) {
        return false;
    }
    // Each entry must sit at the index equal to its id. TextUtf8In can then index kTexts directly
    // instead of searching.
    for (size_t i = 0; i < kTextCount; ++i) {
        // Empty Japanese texts are rejected too. The Japanese text is the final fallback of
        // TextUtf8, so every id always yields some visible text.
        if (kTexts[i].id != static_cast<TextId>(i) || kTexts[i].utf8[0] == '\0') {
            return false;
        }
    }
    return true;
}
// A misordered or missing entry stops compilation here instead of showing the wrong text at run
// time.
static_assert(TableMatchesIds(), "every TextId needs its text, in the order of the enum");

// The English texts by id (null where the English table lacks one), made on first use.
const std::array<const char*, kTextCount>& EnglishById() {
    // A function-local static is initialised once, on the first call. The language guarantees that
    // initialisation is thread-safe, so concurrent first lookups build the array only once.
    static const std::array<const char*, kTextCount> s_aById = [] {
        // The array is value-initialised, so every slot starts null. Ids the English table lacks
        // stay null and later fall back to Japanese.
        std::array<const char*, kTextCount> aById{};
        for (const TextEntry& entry : EnglishTextTable()) {
            // Entries are placed by their id, not their position, so the English table need not
            // follow the enum order. If an id appears twice, the later entry overwrites the
            // earlier.
            const auto uIndex = static_cast<size_t>(entry.id);
            // Out-of-range ids and null or empty texts are skipped. An English entry left empty
            // therefore behaves like a missing one and shows the Japanese text.
            if (uIndex < kTextCount && entry.utf8 != nullptr && entry.utf8[0] != '\0') {
                aById[uIndex] = entry.utf8;
            }
        }
        return aById;
    }();
    // Later calls return the same array, and its pointers refer to the tables' string literals.
    return s_aById;
}

// This starts as Japanese, which is also the fallback language of every lookup. It is atomic so
// that any thread may read it while another sets it.
std::atomic<Language> g_language{Language::Japanese};

} // namespace

void SetTextLanguage(Language language) {
    // Relaxed ordering suffices because only this value is shared; nothing else is published with
    // it. The change affects later lookups only; texts already fetched keep their language.
    g_language.store(language, std::memory_order_relaxed);
}

Language TextLanguage() {
    // Each TextUtf8 call reads the language anew, so a text's language depends on when it was
    // fetched.
    return g_language.load(std::memory_order_relaxed);
}

const char* LanguageCode(Language language) {
    // Every language other than English maps to "ja". This is the inverse of LanguageFromCode for
    // the two languages it accepts.
    return language == Language::English ? "en" : "ja";
}

// The match is exact and case-sensitive: "EN", "en-US" or an empty string give nullopt. Callers
// such as the --lang handling treat that as an unknown language.
std::optional<Language> LanguageFromCode(std::string_view code) {
    if (code == "ja") {
        return Language::Japanese;
    }
    if (code == "en") {
        return Language::English;
    }
    // Nothing else is accepted, so callers decide their own fallback, for example with value_or.
    return std::nullopt;
}

// This looks up one language without falling back. An English id without a text yields null, as
// does any out-of-range id. A Japanese lookup of a valid id is never null, by the table check.
const char* TextUtf8In(Language language, TextId id) {
    const auto uIndex = static_cast<size_t>(id);
    // A value cast to TextId beyond the table, including Count_ itself, would read past both
    // arrays, so it is turned away here.
    if (uIndex >= kTextCount) {
        return nullptr;
    }
    // English comes from the id-indexed array, building it on its first use. Japanese indexes
    // kTexts directly because the compile-time check puts id i at index i.
    return language == Language::English ? EnglishById()[uIndex] : kTexts[uIndex].utf8;
}

const char* TextUtf8(TextId id) {
    const auto uIndex = static_cast<size_t>(id);
    // Unlike TextUtf8In, an out-of-range id gives an empty string rather than null. The result can
    // then always be streamed, formatted or used to build a string_view.
    if (uIndex >= kTextCount) {
        return "";
    }
    // The current language is read at this moment, so switching the language changes the result of
    // the next call.
    const char* pszText = TextUtf8In(TextLanguage(), id);
    // This is the Japanese fallback. Example: with English selected and an id the English table
    // lacks, the pointer is null here, so the Japanese text from kTexts is returned. With Japanese
    // selected the pointer is never null.
    return pszText != nullptr ? pszText : kTexts[uIndex].utf8;
}

// Only ASCII A to Z change. Bytes of 0x80 and up are left as they are, so multi-byte UTF-8
// characters pass through intact, as do non-Latin letters.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            // Upper and lower ASCII letters are 32 apart, and the offset from 'A' carries over.
            // Example: 'M' becomes 'm'.
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The pattern is scanned once, left to right. Placeholders are "%" followed by one digit from 1 to
// 9, naming the argument by its 1-based position. They may appear in any order and may repeat; a
// pattern that uses %2 twice copies the second argument twice.
std::string FormatUtf8(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string result;
    // The result is usually about as long as the pattern, so one reservation avoids most regrowth.
    // Longer arguments still grow the string as needed.
    result.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only single digits count, so "%10" is the first argument followed by '0'. A '%' followed
        // by anything else, or at the very end, is copied as it stands. Example: "%7 %" yields the
        // seventh argument, a space and a literal percent sign.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            // The digit becomes a 0-based index, so '%1' selects args.begin()[0] and '%2' selects
            // [1].
            const auto uArg = static_cast<size_t>(pattern[i + 1] - '1');
            // A placeholder without a matching argument stays in the output literally. Example:
            // "%1 から %2" with one argument "10" gives "10 から %2".
            if (uArg < args.size()) {
                result += args.begin()[uArg];
                // This skips the digit just used, so it is not copied as well.
                ++i;
                continue;
            }
        }
        // There is no escape for a literal percent sign. "%%1" copies the first '%', then treats
        // the second '%' and the '1' as a placeholder.
        result += pattern[i];
    }
    return result;
}

// The text is fetched in the current language, then formatted. Example: an id whose text is "%1
// 小節", with argument "12", gives "12 小節".
std::string FormatText(TextId id, std::initializer_list<std::string_view> args) {
    return FormatUtf8(TextUtf8(id), args);
}
