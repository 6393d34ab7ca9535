/*
 * Maps each DocMessage to its fixed message text, and gives the fixed title and file-filter
 * strings.
 */
#include "song/DocTexts.h"

std::string DocMessageText(DocMessage id, const std::string& detail) {
    // An id the switch does not handle keeps the empty text, so the result is then only the
    // detail, starting with a newline when detail is given.
    const char* psz = "";
    switch (id) {
    case DocMessage::UnknownHeader:
        psz = "このファイルは Melvora の曲ファイルではありません。新しい曲を開始します。";
        break;
    case DocMessage::ReadFailed:
        psz = "ファイルを読み込めません。";
        break;
    case DocMessage::FileTruncated:
        psz = "曲ファイルが途中で切れているため、読み込めません。現在の曲はそのままです。";
        break;
    case DocMessage::FileDamaged:
        psz = "曲ファイルが壊れているため、読み込めません。現在の曲はそのままです。";
        break;
    case DocMessage::WriteFailed:
        psz = "曲を保存できませんでした。元のファイルは変更されていません。";
        break;
    case DocMessage::LegacySaveQuestion:
        psz = "この曲は古い形式のファイルから読み込まれました。新しい形式で保存すると、"
              "古いバージョンでは開けなくなります。保存しますか?";
        break;
    case DocMessage::SampleQuestion:
        psz = "サンプル曲を読み込みますか?";
        break;
    case DocMessage::SampleDamaged:
        psz = "サンプル曲が壊れているため、読み込めません。新しい曲を開始します。";
        break;
    }
    std::string text = psz;
    if (!detail.empty()) {
        text += "\n";
        text += detail;
    }
    return text;
}

const char* UntitledTitle() {
    return "無題";
}

const char* SampleSongTitle() {
    return "サンプル曲 - メヌエット ト長調";
}

const char* SongFileFilter() {
    return "Melvora 曲ファイル (*.mvr *.mvl);;すべてのファイル (*)";
}
