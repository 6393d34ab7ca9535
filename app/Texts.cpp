/*
 * Keeps the shell's display texts as UTF-8 literals keyed by TextId and converts them once into a
 * QString array indexed by the id's numeric value. Text prepares that array on its first call, so
 * later calls only index it and return a reference that stays valid. Command prompts and tooltips
 * sit in a second table, keyed by command id, that is searched linearly and converted on each
 * call, giving an empty string for an id it lacks.
 */
#include "app/Texts.h"

#include "app/CommandIds.h"

#include <QHash>
#include <array>

namespace {

// The order of entries in kTexts need not follow the enum, since PrepareTexts stores each one at
// its id's index.
struct TextEntry {
    TextId id;
    const char* utf8;
};

// Every display text of the shell. Menu item texts are the program's own and stay as they are.
constexpr TextEntry kTexts[] = {
    {TextId::AppName, "Melvora"},
    {TextId::MessageCaption, "Melvora"},
    {TextId::AlreadyRunning, "Melvora はすでに起動しています。"},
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
};

// A function-local static, so the array exists on first use whatever the order of static
// initialisation. Count_ gives one slot per id, and an id with no kTexts entry keeps an empty
// QString.
std::array<QString, static_cast<size_t>(TextId::Count_)>& Store() {
    static std::array<QString, static_cast<size_t>(TextId::Count_)> store;
    return store;
}

// Set only after every entry is stored, so later PrepareTexts calls return at once.
bool g_bTextsPrepared = false;

// The id here is a command id from CommandIds.h, not a TextId, so the two tables are looked up
// separately.
struct CommandTexts {
    int id;
    const char* prompt; // status-bar prompt
    const char* tip;    // tooltip
};

// Prompts (status bar) and tooltips of the menu and tool-bar commands.
constexpr CommandTexts kCommandTexts[] = {
    {cmd::ID_FILE_NEW, "新規にﾌｧｲﾙを作成", "新規ﾌｧｲﾙ"},
    {cmd::ID_FILE_OPEN, "既存のﾌｧｲﾙを開く", "開く"},
    {cmd::ID_FILE_SAVE, "開いているﾌｧｲﾙを上書きして保存", "上書き保存"},
    {cmd::ID_FILE_SAVE_AS, "開いているﾌｧｲﾙに名前を付けて保存", "名前を付けて保存"},
    {cmd::ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示", "ﾊﾞｰｼﾞｮﾝ情報"},
    {cmd::ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示", "終了"},
    {cmd::ID_HELP_FINDER, "ﾍﾙﾌﾟの目次を表示", "ﾍﾙﾌﾟの目次"},
    {cmd::ID_CONTEXT_HELP, "ｸﾘｯｸしたﾎﾞﾀﾝ、ﾒﾆｭｰ、ｳｨﾝﾄﾞｳのﾍﾙﾌﾟを表示", "ﾍﾙﾌﾟ"},
    {cmd::ID_HELP, "ﾍﾙﾌﾟを表示", "ﾍﾙﾌﾟ"},
    {cmd::ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰの表示/非表示", "ﾂｰﾙ ﾊﾞｰの表示切り替え"},
    {cmd::ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示", "ｽﾃｰﾀｽ ﾊﾞｰの表示切り替え"},
    {cmd::ID_SAMPLE, "ｻﾝﾌﾟﾙ曲を読み込む", "ｻﾝﾌﾟﾙ"},
    {cmd::ID_PLAY, "曲の最初から (続きから) 演奏", "演奏"},
    {cmd::ID_PLAY_RANGE, "指定した範囲の小節をくり返し演奏", "範囲をくり返し演奏"},
    {cmd::ID_PLAY_LIST, "複数の曲ﾌｧｲﾙを続けて演奏", "連続演奏"},
    {cmd::ID_STOP, "演奏を停止", "停止"},
    {cmd::ID_MAGNIFIER, "鍵盤表示の大きさを切り替え", "鍵盤の拡大/縮小"},
    {cmd::ID_SCORE_EDIT, "鍵盤表示から楽譜の編集に戻る", "楽譜編集"},
    {cmd::ID_CLEF, "小節の音部記号を設定", "音部記号"},
    {cmd::ID_KEY_SIGNATURE, "小節の調号を設定", "調号"},
    {cmd::ID_TIME_SIGNATURE, "小節の拍子を設定", "拍子"},
    {cmd::ID_TEMPO, "曲のﾃﾝﾎﾟを設定", "ﾃﾝﾎﾟ"},
    {cmd::ID_INSTRUMENT, "楽器とｵｸﾀｰﾌﾞを設定", "楽器"},
    {cmd::ID_MEASURE_DELETE, "小節を削除", "小節の削除"},
    {cmd::ID_MEASURE_INSERT, "小節を挿入", "小節の挿入"},
    {cmd::ID_MEASURE_COPY, "小節をｺﾋﾟｰ", "小節のｺﾋﾟｰ"},
    {cmd::ID_MEASURE_MOVE, "小節を移動", "小節の移動"},
    {cmd::ID_NEXT_PREVIEW, "次の小節の始まりを表示", "次の小節 (NEXT)"},
    {cmd::ID_ACC_SHARP, "入力する音符に ♯ を付ける", "♯ (ｼｬｰﾌﾟ)"},
    {cmd::ID_ACC_FLAT, "入力する音符に ♭ を付ける", "♭ (ﾌﾗｯﾄ)"},
    {cmd::ID_ACC_NATURAL, "入力する音符に ♮ を付ける", "♮ (ﾅﾁｭﾗﾙ)"},
    {cmd::ID_ACC_NONE, "入力する音符に臨時記号を付けない", "臨時記号なし"},
    {cmd::ID_LEN_CLEAR, "入力する音の長さを 0 にする", "長さをｸﾘｱ"},
    {cmd::ID_LEN_HALF, "入力する音の長さに 2 分音符を加える", "+2 分音符"},
    {cmd::ID_LEN_QUARTER, "入力する音の長さに 4 分音符を加える", "+4 分音符"},
    {cmd::ID_LEN_EIGHTH, "入力する音の長さに 8 分音符を加える", "+8 分音符"},
    {cmd::ID_LEN_SIXTEENTH, "入力する音の長さに 16 分音符を加える", "+16 分音符"},
    {cmd::ID_LEN_THIRTY_SECOND, "入力する音の長さに 32 分音符を加える", "+32 分音符"},
    {cmd::ID_TRIPLET, "3 連符の入力を切り替え", "3 連符"},
};

// Linear scan in which the first matching entry wins. The returned pointer points into the
// constexpr table and stays valid for the whole run.
const CommandTexts* FindCommand(int id) {
    for (const CommandTexts& t : kCommandTexts) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

void PrepareTexts() {
    if (g_bTextsPrepared) {
        return;
    }
    auto& store = Store();
    // If an id appeared twice, the later entry would overwrite the earlier one.
    for (const TextEntry& e : kTexts) {
        store[static_cast<size_t>(e.id)] = QString::fromUtf8(e.utf8);
    }
    g_bTextsPrepared = true;
}

const QString& Text(TextId id) {
    PrepareTexts();
    // The id must be one of the named ids, because Count_ only sizes the array.
    return Store()[static_cast<size_t>(id)];
}

QString CommandPrompt(int commandId) {
    const CommandTexts* t = FindCommand(commandId);
    // Converted anew on each call, with no caching. A command id missing from kCommandTexts yields
    // an empty prompt.
    return t ? QString::fromUtf8(t->prompt) : QString();
}

QString CommandTip(int commandId) {
    const CommandTexts* t = FindCommand(commandId);
    // Uses the same lookup as CommandPrompt, so a command without an entry gets an empty tooltip.
    return t ? QString::fromUtf8(t->tip) : QString();
}
