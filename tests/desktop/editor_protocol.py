# The line protocol the test editors speak with the test that started them, one JSON object a line.
#   in:  {"before": B, "selected": S, "after": A}  hold B+S+A and select S (no unit to agree on)
#   out: {"ready": true}                          once, when the text field has keyboard focus
#        {"text": T}                              the whole text, after every change
#        {"activated": "paste"}                   when Edit > Paste was chosen (it then pastes)
# The editor quits when its stdin closes.
import json
import sys

from gi.repository import GLib


def send(**message):
    print(json.dumps(message), flush=True)


def watch_commands(apply, quit):
    """Calls apply(before, selected, after) for each command on stdin, and quit() at its end."""

    def on_input(channel, condition):
        line = channel.readline()
        if not line:
            quit()
            return False
        command = json.loads(line)
        apply(command["before"], command["selected"], command["after"])
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      on_input)
