#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs the ones where threads meet: saving and
# restoring while the chain changes and blocks run, fades started and read while blocks run,
# host threads waiting for the message thread, the ramp channel, the hotkey manager, the scanner,
# the editor watching a scan, macros and notes moving while blocks run, scenes recalled from
# every thread while they glide, the host's bypass and the drains of slots no longer heard, a
# hosted instance calling its host from its threads, the system-sound capture, the recorder
# with its device-close threads and owner lock, the pipes to the workers, and the command-line
# program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINTARO_BUILD_BENCHMARKS=OFF \
    -DVINTARO_SANITIZERS=thread
fi
cmake --build "$build" --target vintaro_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan-suppressions.txt"
# The sandbox's test of a state over its pipe's cap is about megabytes, not threads: under the
# sanitizer making and wrapping 70 MB there takes minutes. Its paths run in the other sandbox tests.
filter='SessionStateTest.Saving*:SessionStateTest.Restored*:AudioRenderer.*:HostStateExchange.*:RampChannelTest.*:GlobalHotkeyManager.*:PluginScanTest.AScan*:PluginScanTest.AStopped*:LoopbackCapture.*:EditorDiscoveryTest.ASkipped*:EditorMessagesTest.TheHostMay*:ChainRackTest.*:RampCardTest.*:ResamplingFifo.*:RecordingFile.*:RecorderEngine*:RecorderController.*:RampButtonSet.*:FloatingWindowTest.ThePanelDrivesTheRealRecorder:SandboxedSlotTest.*:SandboxPipe.*:ScannerWorker.*:VintaroCliTest.*:DeviceCloseThreads.*:RecorderOwnerLock.*:RampNumbers.*:PluginHost.ARamp*:PluginHost.AHosts*:PluginHost.AMacro*:HostedRestore.*:HostUiThread.*:MacroMappings.*:NoteTriggers.*:MacroTargetsPanelTest.*:HostBypass.*:AudioPath.NoAudio*:AudioPath.ASlotHeard*:SceneRecall.*:SceneHost.TheProject*:ChainPresetsTest.*-SandboxedSlotTest.AStateLargerThanThePipeCarriesNeverReplacesTheLastOneThatCame'
sound="$(mktemp -d)"
trap 'bash "$root/scripts/sound-server.sh" stop "$sound"; rm -rf "$sound"' EXIT
sound_env="$(bash "$root/scripts/sound-server.sh" start "$sound")"
eval "$sound_env"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 2560x1600x24" bash "$root/scripts/desktop-session.sh" "$build/tests/vintaro_tests" --gtest_filter="$filter"
else
  bash "$root/scripts/desktop-session.sh" "$build/tests/vintaro_tests" --gtest_filter="$filter"
fi
