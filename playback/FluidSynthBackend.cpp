// The embedded FluidSynth synthesizer.
#include "playback/FluidSynthBackend.h"

#include "playback/FluidSynthLibrary.h"

#include "texts/Texts.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

// FluidSynth reports through a process-wide log function. While a synthesizer opens, its
// error messages are collected so that the reason reaches the user. Later errors come from the
// audio driver's thread when the sound system goes away under it (a sound server that stops, a
// card that is unplugged): they are counted, and the last one kept, so that an open synthesizer
// can tell that its audio has stopped; warnings are dropped then.
std::mutex g_logMutex;
std::string* g_pLogSink = nullptr;
std::atomic<uint64_t> g_nLateErrors{0};
std::string g_strLastLateError;

void CollectFluidLog(int nLevel, const char* pszMessage, void*) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!pszMessage)
        return;
    if (g_pLogSink) {
        if (!g_pLogSink->empty())
            *g_pLogSink += "; ";
        *g_pLogSink += pszMessage;
    } else if (nLevel == FLUID_ERR || nLevel == FLUID_PANIC) {
        g_strLastLateError = pszMessage;
        ++g_nLateErrors;
    }
}

void InstallFluidLog(const FluidSynthLibrary& fluid) {
    static std::once_flag s_once;
    std::call_once(s_once, [&fluid] {
        for (int nLevel : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid.fluid_set_log_function(nLevel, CollectFluidLog, nullptr);
        fluid.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// Collects FluidSynth's messages for the lifetime of this object.
class CFluidLogCapture {
public:
    explicit CFluidLogCapture(const FluidSynthLibrary& fluid) {
        InstallFluidLog(fluid);
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_pLogSink = &m_strText;
    }
    ~CFluidLogCapture() {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_pLogSink = nullptr;
    }
    std::string Take() {
        std::lock_guard<std::mutex> lock(g_logMutex);
        std::string strText;
        strText.swap(m_strText);
        return strText;
    }

private:
    std::string m_strText;
};

std::atomic<bool> g_bAudioFileWriteFailed{false};

// One capture at a time: opening synthesizers is serialised.
std::mutex g_openMutex;

// ALSA prints its own errors to stderr (a missing card gives a dozen lines); the reason
// reaches the user through FluidSynth's message instead.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool IsReadableFile(const std::string& strPath) {
    return ::access(strPath.c_str(), R_OK) == 0;
}

void CollectOption(void* pData, const char*, const char* pszOption) {
    static_cast<std::vector<std::string>*>(pData)->push_back(pszOption);
}

const char* DriverTitle(const std::string& strDriver) {
    if (strDriver == "pulseaudio")
        return "PulseAudio";
    if (strDriver == "pipewire")
        return "PipeWire";
    if (strDriver == "alsa")
        return "ALSA";
    return strDriver.c_str();
}

std::string JoinPaths(const std::vector<std::string>& aPaths) {
    std::string strJoined;
    for (const auto& strPath : aPaths)
        strJoined += (strJoined.empty() ? "" : ", ") + strPath;
    return strJoined;
}

} // namespace

struct CFluidSynthBackend::Impl {
    const FluidSynthLibrary* pFluid = nullptr; // loaded by the first Open
    fluid_settings_t* pSettings = nullptr;
    fluid_synth_t* pSynth = nullptr;
    int nSoundFontId = -1;
    fluid_audio_driver_t* pDriver = nullptr;
};

const std::vector<std::string>& SoundFontSearchPaths() {
    // The distribution's default General MIDI SoundFont first, then the packages' own files.
    static const std::vector<std::string> s_aPaths = {
        "/usr/share/sounds/sf2/default-GM.sf2",        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",
    };
    return s_aPaths;
}

std::string FindSoundFont() {
    for (const auto& strPath : SoundFontSearchPaths()) {
        if (IsReadableFile(strPath))
            return strPath;
    }
    return {};
}

bool AudioFileWriteFailed() {
    return g_bAudioFileWriteFailed.load();
}

CFluidSynthBackend::CFluidSynthBackend(FluidSynthConfig config) : m_config(std::move(config)) {
    if (m_config.m_nSampleRate < 8000 || m_config.m_nSampleRate > 192000)
        m_config.m_nSampleRate = 44100;
}

CFluidSynthBackend::~CFluidSynthBackend() {
    Close();
    if (m_config.m_nAudioFileFd >= 0)
        ::close(m_config.m_nAudioFileFd); // never handed to the writer
}

std::string CFluidSynthBackend::Name() const {
    return TextUtf8(TextId::SynthName);
}

void CFluidSynthBackend::ReleaseAll() {
    {
        std::lock_guard<std::mutex> lock(m_writerMutex);
        m_bStopWriter = true;
    }
    m_writerWake.notify_all();
    if (m_fileWriter.joinable())
        m_fileWriter.join();
    m_bStopWriter = false;
    if (m_pImpl) {
        const FluidSynthLibrary& fluid = *m_pImpl->pFluid;
        if (m_pImpl->pDriver)
            fluid.delete_fluid_audio_driver(m_pImpl->pDriver);
        if (m_pImpl->pSynth)
            fluid.delete_fluid_synth(m_pImpl->pSynth);
        if (m_pImpl->pSettings)
            fluid.delete_fluid_settings(m_pImpl->pSettings);
        delete m_pImpl;
        m_pImpl = nullptr;
    }
}

int CFluidSynthBackend::Open(std::string& strError) {
    CheckDeviceLock();
    Close();
    std::lock_guard<std::mutex> openLock(g_openMutex);
    std::string strLibraryError;
    const FluidSynthLibrary* pFluid = LoadFluidSynth(strLibraryError);
    if (!pFluid) {
        strError = FormatText(TextId::SynthInitFailedFormat, {strLibraryError});
        return 1;
    }
    CFluidLogCapture log(*pFluid);

    // The SoundFont: the one given, else the first found.
    std::string strSoundFont = m_config.m_strSoundFont;
    if (strSoundFont.empty()) {
        strSoundFont = FindSoundFont();
        if (strSoundFont.empty()) {
            strError =
                FormatText(m_config.m_bSoundFontFromWindow ? TextId::SoundFontNotFoundWindowFormat
                                                           : TextId::SoundFontNotFoundFormat,
                           {JoinPaths(SoundFontSearchPaths())});
            return 1;
        }
    } else if (!IsReadableFile(strSoundFont)) {
        strError =
            FormatText(m_config.m_bSoundFontFromWindow ? TextId::SoundFontUnreadableWindowFormat
                                                       : TextId::SoundFontUnreadableFormat,
                       {strSoundFont});
        return 1;
    }

    m_pImpl = new Impl;
    m_pImpl->pFluid = pFluid;
    m_pImpl->pSettings = pFluid->new_fluid_settings();
    if (!m_pImpl->pSettings) {
        strError = TextUtf8(TextId::SynthSettingsFailed);
        ReleaseAll();
        return 1;
    }
    pFluid->fluid_settings_setnum(m_pImpl->pSettings, "synth.sample-rate", m_config.m_nSampleRate);
    pFluid->fluid_settings_setnum(m_pImpl->pSettings, "synth.gain",
                                  std::clamp(m_config.m_dGain, 0.0, 10.0));
    pFluid->fluid_settings_setint(m_pImpl->pSettings, "synth.threadsafe-api", 1);
    // A program change loads its preset's samples before it returns, under the synthesizer's
    // lock: the next note of the new instrument sounds at once.
    pFluid->fluid_settings_setint(m_pImpl->pSettings, "synth.dynamic-sample-loading",
                                  m_config.m_bDynamicSamples ? 1 : 0);
    // Small audio buffers: FluidSynth's ALSA default (16 periods of 64 frames) and a server's
    // default latency can lag the picture by tens of milliseconds.
    pFluid->fluid_settings_setint(m_pImpl->pSettings, "audio.period-size", kSynthPeriodSize);
    pFluid->fluid_settings_setint(m_pImpl->pSettings, "audio.periods", kSynthPeriods);
    if (!m_config.m_strAudioFile.empty())
        pFluid->fluid_settings_setint(m_pImpl->pSettings, "synth.cpu-cores", 1);
    m_pImpl->pSynth = pFluid->new_fluid_synth(m_pImpl->pSettings);
    if (!m_pImpl->pSynth) {
        strError = FormatText(TextId::SynthInitFailedFormat, {log.Take()});
        ReleaseAll();
        return 1;
    }
    m_pImpl->nSoundFontId = pFluid->fluid_synth_sfload(m_pImpl->pSynth, strSoundFont.c_str(), 1);
    if (m_pImpl->nSoundFontId == FLUID_FAILED) {
        const std::string strLog = log.Take();
        strError =
            FormatText(m_config.m_bSoundFontFromWindow ? TextId::SoundFontLoadFailedWindowFormat
                                                       : TextId::SoundFontLoadFailedFormat,
                       {strSoundFont, strLog.empty() ? "" : " (" + strLog + ")"});
        ReleaseAll();
        return 1;
    }
    m_strSoundFontPath = strSoundFont;

    if (!m_config.m_strAudioFile.empty()) {
        std::string strWavError;
        const int nFd = std::exchange(m_config.m_nAudioFileFd, -1);
        if (m_wav.Open(m_config.m_strAudioFile, m_config.m_nSampleRate, strWavError, nFd) != 0) {
            strError = FormatText(TextId::AudioFileOpenFailedFormat,
                                  {m_config.m_strAudioFile, strWavError});
            ReleaseAll();
            return 1;
        }
        m_strAudioDriver = "file";
        m_uRenderedMs = 0;
        if (!m_config.m_bOffline) {
            m_writerStart = std::chrono::steady_clock::now();
            m_uFramesDone = 0;
            m_bWriterAsleep = false;
            try {
                m_fileWriter = std::thread(&CFluidSynthBackend::FileWriterMain, this);
            } catch (...) {
                strError = TextUtf8(TextId::AudioWriterThreadFailed);
                m_wav.Close();
                ReleaseAll();
                return 1;
            }
        }
        return 0;
    }

    // The sound system: the desktop drivers this FluidSynth knows, in order of preference.
    std::vector<std::string> aKnown;
    pFluid->fluid_settings_foreach_option(m_pImpl->pSettings, "audio.driver", &aKnown,
                                          CollectOption);
    std::string strFailures;
    for (const std::string strDriver : {"pulseaudio", "pipewire", "alsa"}) {
        bool bKnown = false;
        for (const auto& strOption : aKnown)
            bKnown = bKnown || strOption == strDriver;
        if (!bKnown)
            continue;
        log.Take();
        pFluid->fluid_settings_setstr(m_pImpl->pSettings, "audio.driver", strDriver.c_str());
        snd_lib_error_set_handler(QuietAlsaError);
        m_pImpl->pDriver = pFluid->new_fluid_audio_driver(m_pImpl->pSettings, m_pImpl->pSynth);
        snd_lib_error_set_handler(nullptr);
        if (m_pImpl->pDriver) {
            m_strAudioDriver = strDriver;
            m_nLateErrorsAtOpen = g_nLateErrors.load();
            return 0;
        }
        std::string strWhy = log.Take();
        if (strWhy.empty())
            strWhy = TextUtf8(TextId::AudioDriverFailed);
        strFailures += std::string(strFailures.empty() ? "" : TextUtf8(TextId::ListSeparator)) +
                       DriverTitle(strDriver) + " (" + strWhy + ")";
    }
    if (strFailures.empty())
        strFailures = TextUtf8(TextId::NoAudioDrivers);
    strError = FormatText(TextId::SynthNoSoundFormat, {strFailures});
    ReleaseAll();
    return 1;
}

namespace {

// Frames of the real-time audio file due after the time since its start.
uint64_t FramesSince(std::chrono::steady_clock::time_point start, int nSampleRate) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    return static_cast<uint64_t>(std::max<int64_t>(elapsed, 0)) *
           static_cast<uint64_t>(nSampleRate) / 1000000u;
}

} // namespace

bool CFluidSynthBackend::WriteFramesDue(std::vector<int16_t>& aBlock) {
    const uint64_t uMessagesBefore = m_uMessages.load();
    const uint64_t uFramesDue = FramesSince(m_writerStart, m_config.m_nSampleRate);
    const bool bRendered = m_uFramesDone < uFramesDue;
    bool bSilent = true;
    while (m_uFramesDone < uFramesDue) {
        const int nFrames = static_cast<int>(std::min<uint64_t>(uFramesDue - m_uFramesDone, 4096));
        aBlock.resize(static_cast<size_t>(nFrames) * 2);
        m_pImpl->pFluid->fluid_synth_write_s16(m_pImpl->pSynth, nFrames, aBlock.data(), 0, 2,
                                               aBlock.data(), 1, 2);
        if (m_wav.Write(aBlock.data(), static_cast<uint32_t>(nFrames)) != 0)
            return false;
        // The 16-bit conversion's dither leaves a silent synthesizer at -1, 0 or 1.
        bSilent = bSilent && std::all_of(aBlock.begin(), aBlock.end(), [](int16_t nSample) {
                      return nSample >= -1 && nSample <= 1;
                  });
        m_uFramesDone += static_cast<uint64_t>(nFrames);
    }
    // Nothing sounds and nothing is left of it above the dither (the reverb's tail included):
    // nothing to render until the next message.
    if (bRendered && bSilent &&
        m_pImpl->pFluid->fluid_synth_get_active_voice_count(m_pImpl->pSynth) == 0) {
        m_bWriterAsleep = true;
        if (m_uMessages.load() != uMessagesBefore)
            m_bWriterAsleep = false; // a message came meanwhile: it may sound
    }
    return true;
}

void CFluidSynthBackend::WakeFileWriter() {
    // Counted first: a writer that has just found the synthesizer silent sees the count change
    // and stays awake, or this sees it asleep and wakes it.
    m_uMessages.fetch_add(1);
    if (!m_bWriterAsleep.load())
        return;
    std::lock_guard<std::mutex> lock(m_writerMutex);
    if (!m_bWriterAsleep.load())
        return;
    m_uSilentUntil = FramesSince(m_writerStart, m_config.m_nSampleRate);
    m_bWriterAsleep = false;
    m_writerWake.notify_all();
}

void CFluidSynthBackend::FileWriterMain() {
    // Renders the audio as real time passes, in blocks of about 10 ms while anything sounds.
    std::vector<int16_t> aBlock;
    std::vector<int16_t> aSilence;
    std::unique_lock<std::mutex> lock(m_writerMutex);
    for (;;) {
        bool bStop;
        if (m_bWriterAsleep) {
            m_writerWake.wait(lock, [this] { return m_bStopWriter || !m_bWriterAsleep; });
            bStop = m_bStopWriter;
            // The time slept is silence, written as such: up to the message that woke the
            // writer (which sounds from there on), or up to the end of the recording.
            const uint64_t uSilentUntil = m_bWriterAsleep
                                              ? FramesSince(m_writerStart, m_config.m_nSampleRate)
                                              : m_uSilentUntil;
            m_bWriterAsleep = false;
            bool bWritten = true;
            while (bWritten && m_uFramesDone < uSilentUntil) {
                const uint32_t uFrames =
                    static_cast<uint32_t>(std::min<uint64_t>(uSilentUntil - m_uFramesDone, 4096));
                aSilence.assign(static_cast<size_t>(uFrames) * 2, 0);
                bWritten = m_wav.Write(aSilence.data(), uFrames) == 0;
                m_uFramesDone += uFrames;
            }
            if (!bWritten)
                break;
        } else {
            bStop = m_writerWake.wait_for(lock, std::chrono::milliseconds(10),
                                          [this] { return m_bStopWriter; });
        }
        if (!WriteFramesDue(aBlock))
            break;
        if (bStop)
            return;
    }
    // Told once, here, since no caller waits for this thread; the file keeps the audio written
    // so far with a header that matches it.
    m_bWriterAsleep = false;
    g_bAudioFileWriteFailed = true;
    std::fprintf(stderr, "melvora: %s: %s\n", m_config.m_strAudioFile.c_str(),
                 FormatText(TextId::AudioFileWriteFailedFormat, {m_wav.Error()}).c_str());
    m_nFileFailure.store(1, std::memory_order_release);
}

int CFluidSynthBackend::RenderFrames(int16_t* pFrames, int nFrames) {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth || nFrames < 0)
        return 1;
    if (nFrames == 0)
        return 0;
    return m_pImpl->pFluid->fluid_synth_write_s16(m_pImpl->pSynth, nFrames, pFrames, 0, 2, pFrames,
                                                  1, 2) == FLUID_OK
               ? 0
               : 1;
}

int CFluidSynthBackend::RenderAudio(int nMilliseconds) {
    CheckDeviceLock();
    if (!m_pImpl || !m_config.m_bOffline || !m_wav.IsOpen() || nMilliseconds < 0)
        return 1;
    const uint64_t uRate = static_cast<uint64_t>(m_config.m_nSampleRate);
    const uint64_t uFrom = m_uRenderedMs * uRate / 1000;
    m_uRenderedMs += static_cast<uint64_t>(nMilliseconds);
    uint64_t uFrames = m_uRenderedMs * uRate / 1000 - uFrom;
    std::vector<int16_t> aBlock;
    while (uFrames > 0) {
        const int nFrames = static_cast<int>(std::min<uint64_t>(uFrames, 4096));
        aBlock.resize(static_cast<size_t>(nFrames) * 2);
        if (RenderFrames(aBlock.data(), nFrames) != 0 ||
            m_wav.Write(aBlock.data(), static_cast<uint32_t>(nFrames)) != 0)
            return 1;
        uFrames -= static_cast<uint64_t>(nFrames);
    }
    return 0;
}

bool CFluidSynthBackend::OutputLost(std::string& strWhy) const {
    CheckDeviceLock();
    // Only a sound system can go away; an audio file reports its own write errors.
    if (m_strAudioDriver.empty() || m_strAudioDriver == "file" ||
        g_nLateErrors.load() == m_nLateErrorsAtOpen)
        return false;
    std::lock_guard<std::mutex> lock(g_logMutex);
    strWhy = FormatText(TextId::SynthAudioStoppedFormat,
                        {DriverTitle(m_strAudioDriver), g_strLastLateError});
    return true;
}

bool CFluidSynthBackend::TakeAudioFileFailure(std::string& strWhy) {
    CheckDeviceLock();
    int nUntold = 1;
    if (!m_nFileFailure.compare_exchange_strong(nUntold, 2, std::memory_order_acq_rel))
        return false;
    // The writer thread has ended its writing: the error no longer changes.
    strWhy =
        FormatText(TextId::AudioFileWriteStoppedFormat, {m_config.m_strAudioFile, m_wav.Error()});
    return true;
}

bool CFluidSynthBackend::SetGain(double dGain) {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth)
        return false;
    m_config.m_dGain = std::clamp(dGain, 0.0, 10.0);
    m_pImpl->pFluid->fluid_synth_set_gain(m_pImpl->pSynth, static_cast<float>(m_config.m_dGain));
    return true;
}

int CFluidSynthBackend::ReplaceSoundFont(const std::string& strPath, std::string& strError) {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth)
        return 1;
    const std::string strSoundFont = strPath.empty() ? FindSoundFont() : strPath;
    if (strSoundFont.empty()) {
        strError = FormatText(TextId::SoundFontNotFoundFormat, {JoinPaths(SoundFontSearchPaths())});
        return 1;
    }
    if (!IsReadableFile(strSoundFont)) {
        strError = FormatText(TextId::SoundFontUnreadableFormat, {strSoundFont});
        return 1;
    }
    std::lock_guard<std::mutex> openLock(g_openMutex);
    CFluidLogCapture log(*m_pImpl->pFluid);
    // The real-time file writer renders under this lock: it waits for the swap, then writes
    // the time it took.
    std::lock_guard<std::mutex> writer(m_writerMutex);
    const int nNewId =
        m_pImpl->pFluid->fluid_synth_sfload(m_pImpl->pSynth, strSoundFont.c_str(), 1);
    if (nNewId == FLUID_FAILED) {
        const std::string strLog = log.Take();
        strError = FormatText(TextId::SoundFontLoadFailedFormat,
                              {strSoundFont, strLog.empty() ? "" : " (" + strLog + ")"});
        return 1;
    }
    // The channels now take their presets from the new SoundFont; the old one goes.
    m_pImpl->pFluid->fluid_synth_sfunload(m_pImpl->pSynth, m_pImpl->nSoundFontId, 1);
    m_pImpl->nSoundFontId = nNewId;
    m_config.m_strSoundFont = strPath;
    m_strSoundFontPath = strSoundFont;
    return 0;
}

int CFluidSynthBackend::Close() {
    CheckDeviceLock();
    if (!m_pImpl)
        return 0;
    ReleaseAll(); // stops the file writer first
    const int nResult = m_wav.Close();
    m_strAudioDriver.clear();
    return nResult;
}

int CFluidSynthBackend::SendShort(uint32_t uMsg) {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth)
        return 1;
    const CWakeWriterAfter wake{*this};
    const int nStatus = static_cast<int>(uMsg & 0xFF);
    const int nData1 = static_cast<int>((uMsg >> 8) & 0xFF);
    const int nData2 = static_cast<int>((uMsg >> 16) & 0xFF);
    // Data bytes must be 7-bit: a shifted key outside 0..127 is not a valid message.
    if (nStatus < 0x80 || nData1 > 0x7F || nData2 > 0x7F)
        return 1;
    const int nChannel = nStatus & 0x0F;
    fluid_synth_t* pSynth = m_pImpl->pSynth;
    const FluidSynthLibrary& fluid = *m_pImpl->pFluid;
    int nResult = FLUID_FAILED;
    switch (nStatus & 0xF0) {
    case 0x80:
        nResult = fluid.fluid_synth_noteoff(pSynth, nChannel, nData1);
        // A note-off for a key that is not sounding is not an error of the output.
        nResult = FLUID_OK;
        break;
    case 0x90:
        nResult = nData2 == 0 ? (fluid.fluid_synth_noteoff(pSynth, nChannel, nData1), FLUID_OK)
                              : fluid.fluid_synth_noteon(pSynth, nChannel, nData1, nData2);
        break;
    case 0xA0:
        nResult = fluid.fluid_synth_key_pressure(pSynth, nChannel, nData1, nData2);
        break;
    case 0xB0:
        nResult = fluid.fluid_synth_cc(pSynth, nChannel, nData1, nData2);
        break;
    case 0xC0:
        nResult = fluid.fluid_synth_program_change(pSynth, nChannel, nData1);
        break;
    case 0xD0:
        nResult = fluid.fluid_synth_channel_pressure(pSynth, nChannel, nData1);
        break;
    case 0xE0:
        nResult = fluid.fluid_synth_pitch_bend(pSynth, nChannel, nData1 | (nData2 << 7));
        break;
    default: // system messages carry nothing for a synthesizer
        return 0;
    }
    return nResult == FLUID_OK ? 0 : 1;
}

int CFluidSynthBackend::SendLong(const uint8_t* pData, uint32_t uLength) {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth || !pData || uLength < 2 || pData[0] != 0xF0)
        return 1;
    const CWakeWriterAfter wake{*this};
    // FluidSynth takes the bytes between 0xF0 and the closing 0xF7.
    uint32_t uBody = uLength - 1;
    if (pData[uLength - 1] == 0xF7)
        --uBody;
    return m_pImpl->pFluid->fluid_synth_sysex(
               m_pImpl->pSynth, reinterpret_cast<const char*>(pData + 1), static_cast<int>(uBody),
               nullptr, nullptr, nullptr, 0) == FLUID_OK
               ? 0
               : 1;
}

int CFluidSynthBackend::Reset() {
    CheckDeviceLock();
    if (!m_pImpl || !m_pImpl->pSynth)
        return 1;
    const CWakeWriterAfter wake{*this};
    const FluidSynthLibrary& fluid = *m_pImpl->pFluid;
    // Every note off and every sound cut on all 16 channels; the sustain pedal released.
    for (int nChannel = 0; nChannel < 16; ++nChannel)
        fluid.fluid_synth_cc(m_pImpl->pSynth, nChannel, 64, 0);
    const int nNotes = fluid.fluid_synth_all_notes_off(m_pImpl->pSynth, -1);
    const int nSounds = fluid.fluid_synth_all_sounds_off(m_pImpl->pSynth, -1);
    return nNotes == FLUID_OK && nSounds == FLUID_OK ? 0 : 1;
}
