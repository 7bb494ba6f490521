#pragma once
// The main window: the round, skinned player. It owns every object of the program for its whole
// life and carries the state that all its handlers share. Every handler runs on the window thread.

#include "shell/FScreen.h"
#include "shell/PracticeLoop.h"
#include "shell/SpeedJob.h"
#include "shell/StretchedPlayback.h"
#include "shell/clock.h"

#include "sound/Pipe.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "platform/media/media_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_map.h"
#include "platform/ui/region.h"
#include "platform/ui/resources.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The window is itself the record/play pipe: it drives it with the Rec button.
class CPlyraDlg : public platform::ui::Dialog, public CPipe, public CClockOwner {
public:
    // `parent`: the application passes none; the main window has no owner.
    explicit CPlyraDlg(platform::ui::Window* parent = nullptr);
    ~CPlyraDlg() override;

    static constexpr int kPlaylistSize = 200;

    // State, in the order it is constructed (destroyed in reverse).
    CWaveOut m_waveOut;                                   // plays raw PCM files
    CWaveDevice m_waveDevice{platform::mm::WAVE_MAPPER};  // asked whether it takes a format
    CWave m_wave;                                         // the open raw PCM file
    std::string m_fileName;                               // open file with extension, without folder
    int m_animInterval = 0;                               // period of the picture animation, ms
    int m_elapsedSec = 0;                                 // elapsed whole seconds
    int m_autoPlay = 0;                                   // flag: play right after opening
    int m_isPcm = 0;                                      // flag: the open file is raw PCM
    int m_animRunning = 0;                                // flag: the animation timer runs
    int m_recordPending = 0;                              // flag: the next Open opens the finished recording
    std::int64_t m_fileBytes = 0;                         // a raw PCM file may be of any length
    int m_stretchPending = 0;                             // flag: the next Open opens the speed-changed file
    double m_elapsed = 0.0;                               // elapsed seconds counter
    float m_speedFactor = 1.0f;
    float m_speedUpFactor = 1.0f;
    float m_slowDownFactor = 1.0f;
    float m_stretchFrom = 0.0f;
    std::string m_fileExt;
    int m_playIndex = 0;
    int m_playCount = 0;
    int m_paused = 0;
    int m_loaded = 0;
    int m_playing = 0;
    platform::media::MediaHandle m_mediaWnd = platform::media::kNullMedia;  // wraps m_hMedia
    CFScreen m_fullScreen;
    platform::ui::Region m_windowRgn;
    std::array<std::string, kPlaylistSize> m_playlist;
    int m_lengthMs = 0;  // ms on the media path, whole seconds on the raw PCM path
    int m_volumeLevel = 500;
    double m_doorOpen = 0.0;
    int m_mediaRunning = 0;
    int m_firstOpen = 1;
    int m_repeat = 0;
    std::string m_curPath;
    int m_volumePercent = 50;
    int m_mediaPos = 0;
    platform::media::MediaHandle m_hMedia = platform::media::kNullMedia;

    platform::ui::BitmapButton m_btnPlay;
    platform::ui::BitmapButton m_btnNext;
    platform::ui::BitmapButton m_btnPrevious;
    platform::ui::BitmapButton m_btnOpen;
    platform::ui::BitmapButton m_btnEject;
    platform::ui::BitmapButton m_btnBack;
    platform::ui::BitmapButton m_btnRepeat;
    platform::ui::BitmapButton m_btnClose;
    platform::ui::BitmapButton m_btnSlowDown;
    platform::ui::BitmapButton m_btnSpeedUp;
    platform::ui::BitmapButton m_btnExit;
    platform::ui::BitmapButton m_btnPlayList;
    platform::ui::BitmapButton m_btnPause;
    platform::ui::BitmapButton m_btnForward;
    CClock m_clock{10};

    platform::ui::Static m_pic1082;
    platform::ui::Static m_pic1081;
    platform::ui::Static m_pic1080;
    platform::ui::Static m_pic1079;
    platform::ui::Static m_pic1078;
    platform::ui::Static m_pic1077;
    platform::ui::Static m_pic1083;
    platform::ui::Static m_pic1084;
    platform::ui::Static m_recLabel;
    platform::ui::Button m_btnRec;
    platform::ui::Static m_repeatLabel;
    platform::ui::Edit m_editTotalSec;
    platform::ui::Edit m_editElapsedMin;
    platform::ui::Button m_chkAuto;
    platform::ui::Edit m_editStretch;
    platform::ui::Static m_pic1058;
    platform::ui::Static m_pic1057;
    platform::ui::Static m_pic1056;
    platform::ui::SliderCtrl m_posSlider;
    platform::ui::SliderCtrl m_volSlider;
    platform::ui::AnimateCtrl m_animate;
    platform::ui::Button m_chkSound;

    // Values of the fields.
    int m_totalMin = 0;
    int m_totalSec = 0;
    int m_elapsedMin = 0;
    int m_elapsedSecShown = 0;
    std::string m_title;
    float m_stretchStart = 0.0f;
    int m_bits = 0;
    int m_channels = 0;
    float m_kHz = 0.0f;
    platform::ui::Icon m_hIcon;

    // Window.
    void OnPaint();
    platform::ui::Icon OnQueryDragIcon();
    void OnClose();
    void OnChar(char32_t ch);
    void OnAbout();
    // A right click outside the edits: menu 129 there; its items send their commands.
    void OnContextMenu(platform::ui::Point at);

    // Opening media and the playlist.
    void OnOpen();
    // False, after a message naming the file and the reason, when the medium cannot be played:
    // the window is then as after an Open of nothing.
    bool CreateMediaWindow(std::string path);
    // Files from outside the window (command line, a drop, the session bus): opened as Open
    // opens chosen files, then the first plays. While a speed change runs they wait for its end,
    // as the window's own Open does; only the newest of them waits.
    void OpenAndPlay(const std::vector<std::string>& paths);

    // What the desktop (CPlyraDesktop) reads of the window, taken at one moment: the desktop
    // reads the window through this, never through its members.
    struct DesktopView {
        bool loaded = false;           // a medium or a raw PCM file is loaded
        bool rawPcm = false;           // what is loaded is raw PCM
        bool pauseButtonDown = false;  // the window's pause button holds the medium
        bool mediaRunning = false;     // the window counts the medium as running (m_mediaRunning)
        bool rawPlays = false;         // the raw PCM path's player plays, held or not
        bool rawHeld = false;          // ... and is held
        bool takePlaysBack = false;    // the Rec button's play-back of the take is what is heard
        bool recStopsTake = false;     // the Rec button reads "Stop."
        bool takePending = false;      // the next Open opens the finished take
        bool repeat = false;
        bool hasPlaylist = false;         // Previous has a file to go back to
        std::uint64_t positionJumps = 0;  // the jumps of the position so far (the skips, a seek, ...)
        platform::media::MediaHandle media = platform::media::kNullMedia;
        std::string rawPath;  // the raw PCM file, as opened
        std::int64_t rawLengthUs = 0;
        double rawElapsedS = 0.0;
        std::string takePath;
        double volume = 0.0;  // 0..1, 0 with the sound box unticked
        double tempo = 1.0;
    };
    DesktopView ViewForDesktop() const;
    // The desktop's seek: the sound goes on from `ms` after the start (within the medium), as a
    // release of the position slider there would, but to the millisecond on the raw PCM path too
    // (whose slider counts whole seconds). Raw PCM moves only while it plays, held or not.
    void SeekFromOutside(std::int64_t ms);
    // The desktop's volume, `level` 0 (silent) … 1000 (loudest): as the volume slider moved
    // there, whose paint hands it on while the sound box is ticked. A level above silence with
    // the sound off ticks the box, as a click on it does: what is heard is what was asked for.
    void SetVolumeFromOutside(int level);

    // Transport.
    void OnPlay();
    void StopAndRewind();
    void OnPauseMenu();
    void OnStopMenu();
    void OnPauseButton();
    void OnTimer(int id);
    void OnSeekRelease(std::intptr_t& result);
    void OnForward();
    void OnBack();
    void OnPrevious();
    void OnAutoCheck();
    void OnRepeat();
    void OnCloseButton();

    // Volume, speed presets, CD tray, volume control program, Exit.
    void OnSoundCheck();
    void OnVolumeSliderDraw(std::intptr_t& result);
    void OnVolumeUp();
    void OnVolumeMute();
    void OnVolumeDown();
    void OnSpeedDouble();
    void OnSpeedHalf();
    void OnDoorOpen();
    void OnDoorClosed();
    void OnEjectButton();
    void OnAdvancedVolume();
    void OnExit();

    // Live tempo with the pitch kept, pitch with the tempo kept, and the practice loop, on both
    // paths: the media window keeps its own rate and pitch, the wave-out player re-times,
    // pitches and loops raw PCM (the take and the speed change's results too). Each change shows
    // itself in the title for 2 s. Another medium starts at its own tempo and pitch, without a
    // loop.
    static constexpr int kTempoNoticeTimer = 1;  // window timer that ends the title's notice
    void OnTempoFaster();
    void OnTempoSlower();
    void OnTempoNormal();  // the medium's own tempo and pitch again
    void OnPitchUp();      // a semitone higher, up to an octave
    void OnPitchDown();
    // The loop key: marks A at the position reached, then B (the stretch from A to B plays again
    // and again), then clears the loop.
    void OnLoopMark();
    // The rate the sound plays at now; `rate` is clamped to kTempoMin..kTempoMax and rounded to
    // hundredths.
    double CurrentTempo() const;
    void SetTempo(double rate);
    // Semitones from the medium's own pitch; `semitones` is kept within ±kPitchMaxSemitones.
    int CurrentPitch() const;
    void SetPitch(int semitones);

    // Speed change: re-times the current sound from the point reached and plays the result.
    void OnSpeedUpButton();
    void OnSlowDownButton();
    // Runs `work` into `output` on the worker; the result plays in `wave`'s channels and rate
    // when set, else in the fields' format.
    void SpeedChange(std::string output, CSpeedJob::Work work, std::optional<StretchWaveFormat> wave,
                     std::uint64_t reserveBytes);
    // Whether a speed change runs on its worker (the title shows its progress meanwhile), and
    // where its result being written stands.
    bool SpeedChangeRuns() const { return m_speedJob.Running(); }
    CStretchedPlayback::State ResultWhileWritten() const { return m_stretched.state(); }

    // Record button; OnPlayEnd may run on the playback thread (it only posts a caption).
    void OnRecButton();
    void OnPlayEnd() override;
    void OnRecordingLost() override;
    // A signal asked the program to end (SIGTERM, SIGINT, SIGHUP): a take in progress ends as
    // its Stop ends it, then the window and with it the program.
    void OnEndSignal();

    // Picture animation. AnimationStep runs on the clock's thread.
    void StartAnimation();
    void StopAnimation();
    void AnimationStep(std::uint32_t timerId) override;
    void OnNextButton();
    void OnPreviousButton();
    static int AnimationCounter();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool onMessage(const platform::ui::Message& message, std::intptr_t& result) override;

private:
    // The current sound's length in whole seconds: the raw PCM path counts m_lengthMs in them,
    // the media window in milliseconds.
    int LengthSeconds() const;
    // Gives `level` to the media window and the wave device (see SetOutputVolume), and keeps it
    // as the level heard.
    void HandLevel(int level);
    // The files from outside that waited for the speed change's end, opened now.
    void OpenWaitingFromOutside();
    // The result has grown to `bytes` in `file`: the first time it starts playing, then the
    // player follows it.
    void SpeedChangeWritten(const std::string& file, std::uint64_t bytes, const std::optional<StretchWaveFormat>& wave);
    void SpeedChangeDone(const StretchFileResult& result, std::optional<StretchWaveFormat> wave);
    // While a speed change runs: C and Escape cancel it, what would open a file waits. True when
    // the message was taken.
    bool SpeedJobFilter(const platform::ui::Message& message);
    // Tooltips and accessible names of the controls.
    void DescribeControls();
    // Accelerator table 128 for this window.
    void LoadCommandKeys();
    // What Open does with the files chosen in the dialog; false when the file cannot be read.
    bool OpenChosen(const std::vector<std::string>& chosen);
    // The last steps of every Open: the media window for m_curPath (unless raw PCM plays it),
    // the transport at rest and loaded, and Auto's play; false when the medium cannot be played.
    bool FinishOpen(bool mediaWindow);
    // What Open does with a stream's URL from outside; false when it cannot be played.
    bool OpenStream(const std::string& url);
    // The Open of a finished recording, in place of the file dialog.
    void OpenRecording();
    // The Open of the speed change's output, in place of the file dialog.
    void OpenStretched();
    // Raw PCM Play, from the Stopped state: the fields' format, the length, load and play.
    void PlayRawPcm();
    // The RIFF WAVE header of 16-bit PCM that m_fileName begins with, if any, its format put in
    // the fields. Raises FileError when the file cannot be read.
    std::optional<StretchWaveFormat> TakeRawPcmHeader();
    void SpeedButton(float factor, float& buttonFactor);
    // Where the speed change writes the current sound's result: its path followed by "x2.pcm";
    // a stream's name so followed in the current folder.
    std::string ResultPath() const;
    // The part of the buttons shared by every kind of sound, from the title to the closed media
    // window (steps 5 to 12 of the buttons).
    void BeginSpeedChange(float factor, float& buttonFactor);
    // A medium that is neither raw PCM nor a 16-bit WAV file: its sound decoded from the point.
    void SpeedDecoded(float factor, float& buttonFactor);
    // After a cancel while the result played: the sound the speed change started from is the
    // current one again, stopped (a medium gets its media window back).
    void ReturnToStretchSource();
    // The fields take the result's format, when it has its own.
    void TakeResultFormat(const std::optional<StretchWaveFormat>& wave);
    // The wave, the player, the length and the slider follow the result being written.
    void FollowGrowingResult(std::uint64_t bytes);
    // Leaves the current medium: animation, timer, handle, slider and time fields.
    struct ReleaseSteps {
        bool stopFirst = false;    // StopAndRewind before letting go
        bool closeWindow = false;  // close the media window (else only drop the handle)
    };
    void ReleaseMedium(ReleaseSteps steps);
    // Measures `path` into m_fileBytes; false, after showing why, when it cannot be read.
    bool MeasureIntoFileBytes(const std::string& path);
    // A medium that cannot be played: closed and forgotten, as if nothing had been opened.
    void ForgetMedium();
    // The elapsed time from where the sound is: the media window's position, or the wave-out
    // player's on the raw PCM path; shown at once.
    void ElapsedFromPosition();
    // ElapsedFromPosition, and the position slider put there: after a pause or a stop, the
    // window shows where the sound stopped, not where the last tick found it.
    void ShowWhereTheSoundIs();
    // Seconds of the raw PCM path's sound heard, from where the player last started.
    double RawSecondsHeard() const;
    // The raw PCM file's exact length as Open finds it (its header's, or the fields'), for the
    // desktop before it plays; Play works it out again from the fields then.
    void RawLengthAtOpen(const std::optional<StretchWaveFormat>& header);
    // The media window's length when it differs from m_lengthMs (known only late): the total
    // time and the position slider's range follow it.
    void TakeMediaLength();
    // The raw PCM path's sound has been heard to its end (or never started).
    bool RawPcmDone() const;
    // The raw PCM path: the frame being heard, and playing on from `frame` (within what the wave
    // holds), paused still when paused.
    std::int64_t RawFramePosition() const;
    void PlayRawFrom(std::int64_t frame);
    // The title shows `text` until the notice timer ends it (or another file opens); the trace
    // says "`what`: `text`".
    void ShowNotice(const std::string& text, const char* what);
    void EndTempoNotice();
    // Another medium: its own tempo, no loop.
    void ForgetLiveSettings();
    // The raw PCM player takes the window's tempo, pitch and loop.
    void ApplyRawLive();
    // Whether the raw PCM path can re-time, pitch and loop what it plays (or will play): 16-bit
    // samples; others play at their own tempo and pitch.
    bool RawRetimes() const;
    // The position the loop key marks: the medium's time in seconds.
    double LoopPositionS();
    // On each tick: a loop that came round since the last one moved the position back by
    // itself, and the desktop is told of it as of a jump.
    void NoteLoopRound();
    std::string m_tempoNotice;  // what the title shows in place of m_title; empty: no notice
    double m_rawTempo = 1.0;    // the raw PCM path's tempo and pitch (the media window keeps its own)
    int m_rawPitch = 0;
    CPracticeLoop m_loop;              // the practice loop, in seconds of the medium's time
    int m_levelHanded = 0;             // the level the media window and the wave device were given last: what is heard
    std::int64_t m_rawLengthUs = 0;    // the raw PCM path's exact length, from its Open on
    std::int64_t m_rawStartFrame = 0;  // the raw PCM player's start, in frames: its position counts from there
    // Counts the jumps of the position (the skips, a seek, Previous, a start over while playing):
    // the desktop is told of each.
    std::uint64_t m_positionJumps = 0;
    std::vector<std::string> m_waitingFromOutside;  // files from outside waiting for the speed change's end
    // The speed change's result while it plays as it is written.
    CStretchedPlayback m_stretched;
    // The speed change running on its worker; last, so it is stopped before anything else goes.
    CSpeedJob m_speedJob;
};
