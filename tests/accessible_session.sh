# Sourced by the tests that run the program as an assistive technology sees
# it: an Xvfb display, a session bus and the accessibility bus, whose address
# goes on the root window. The sourcing script sets tmp (its folder), deadline
# (in SECONDS) and the array pids, and defines fail.

# Wait until COMMAND succeeds or the test's time is up.
wait_for() {
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Ends what start_accessible_session and the test started, by their ids.
end_accessible_session() {
    # The registry daemon is started by the accessibility bus and leaves its
    # parent, so it is found through the bus and ended by its own id.
    if [ -n "${AT_SPI_BUS_ADDRESS:-}" ]; then
        registry=$(dbus-send --bus="$AT_SPI_BUS_ADDRESS" --print-reply=literal --reply-timeout=1000 \
            --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetConnectionUnixProcessID \
            string:org.a11y.atspi.Registry 2>/dev/null | awk '{print $2}') || true
        [ -z "$registry" ] || pids+=("$registry")
    fi
    # The launcher leaves its bus daemon unreaped when ended first, so end the
    # daemon first and give the launcher a moment to collect it.
    if [ -n "${launcher:-}" ]; then
        for child in $(ps -o pid= --ppid "$launcher" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
        for _ in $(seq 20); do [ -z "$(ps -o pid= --ppid "$launcher" 2>/dev/null)" ] && break; sleep 0.05; done
    fi
    # Newest first: the program before the buses it talks to, the display last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}

start_accessible_session() {
    for tool in Xvfb xprop dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || fail "$tool is missing"
    done
    unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

    # -noreset: otherwise the server resets whenever its last client leaves, and
    # the bus address published on its root window below is lost.
    Xvfb -displayfd 3 -screen 0 1440x960x24 -dpi 96 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    pids+=($!)
    wait_for test -s "$tmp/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$tmp/display")"

    dbus-daemon --session --nofork --print-address=3 3>"$tmp/session-bus" 2>"$tmp/session-bus.log" &
    pids+=($!)
    wait_for test -s "$tmp/session-bus" || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$tmp/session-bus")
    export DBUS_SESSION_BUS_ADDRESS

    # As with a screen reader running, the bus reports accessibility and a screen
    # reader as enabled; Qt 6 registers only then.
    /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 >"$tmp/launcher.log" 2>&1 &
    pids+=($!)
    launcher=$!
    # Asking for org.a11y.Bus before the launcher owns it would have the session
    # bus start a launcher of its own, which this script could not end.
    launcher_ready() {
        dbus-send --session --print-reply=literal --reply-timeout=1000 --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
    }
    wait_for launcher_ready || fail "the accessibility bus launcher did not start"
    dbus-send --session --print-reply=literal --reply-timeout=2000 --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >"$tmp/a11y-bus" || fail "no accessibility bus address"
    AT_SPI_BUS_ADDRESS=$(tr -d ' \n' <"$tmp/a11y-bus")

    # Qt 5.15 does not register with the bus it learns of through the session bus
    # alone, whatever the bus reports or QT_LINUX_ACCESSIBILITY_ALWAYS_ON says;
    # with the address on the root window it does. The launcher may publish it
    # too; setting it here keeps the test independent of how the launcher was built.
    xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$AT_SPI_BUS_ADDRESS"
}
