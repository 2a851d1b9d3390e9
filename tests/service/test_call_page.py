"""The call page's script, run under node with a stub document, socket and bridge."""

import json
import os
import shutil
import subprocess
import unittest
from urllib.parse import quote

from harness import HERE

NODE = shutil.which("node") or shutil.which("nodejs")
PAGE = os.path.join(HERE, "standin", "call_page.html")
DRIVER = os.path.join(HERE, "call_page_driver.js")
IDLE = {"standby": True, "muted": False, "deaf": False}


DEVICES = [
    {"kind": "audioinput", "label": "Built-in", "deviceId": "in-1"},
    {"kind": "audioinput", "label": 'USB "Mic"\tü', "deviceId": "in-2"},
    {"kind": "audiooutput", "label": "Speakers", "deviceId": "out-1"},
    {"kind": "audiooutput", "label": "Head\tphones", "deviceId": "out-2"},
]


def run_page(search: str, steps=(), hash_part: str = "", bridge: bool = True, devices=None) -> dict:
    args = [NODE, DRIVER, PAGE, search, hash_part, json.dumps(list(steps)), "yes" if bridge else "no"]
    if devices is not None:
        args.append(devices if isinstance(devices, str) else json.dumps(devices))
    done = subprocess.run(args, capture_output=True, timeout=30, check=True)
    return json.loads(done.stdout)


@unittest.skipUnless(NODE, "node is not installed")
class CallPageTests(unittest.TestCase):
    def test_standby_reports_ready_then_joins_with_the_options(self):
        out = run_page("?appcall=standby&apptheme=dark&applang=en&appembed=1&appmuted=false&appdeaf=false", [
            {"ctl": "join", "args": [42, "#/s/7/42", {"deaf": False, "mic": "USB \"Mic\"", "muted": True,
                                                       "noise": False, "speaker": "", "theme": "light",
                                                       "vol": 0.85}]},
            {"socket": "open"},
            {"ctl": "deaf", "args": [True]},
            {"ctl": "volume", "args": [1.5]},
            {"socket": "message", "data": {"t": "end", "reason": "over"}},
        ])
        self.assertIsNone(out["error"])
        self.assertEqual(out["reports"], [IDLE, {"standby": False, "muted": True, "deaf": False},
                                          {"standby": False, "muted": True, "deaf": True},
                                          {"standby": False, "muted": True, "deaf": True}])
        self.assertEqual(out["ended"], 1)
        socket = out["sockets"][0]
        self.assertEqual(socket["url"], "ws://127.0.0.1:9/ws/call?channel=42")
        self.assertEqual(socket["sent"][0], {"t": "state", "muted": True, "deaf": False, "mic": 'USB "Mic"',
                                             "speaker": "", "noise": False, "volume": 0.85,
                                             "input": "", "output": "", "media_error": ""})
        self.assertEqual(socket["sent"][-1]["volume"], 1)

    def test_a_call_page_joins_from_its_address(self):
        cases = [
            ("opened", "?appcall=42&appmuted=true&appdeaf=false&appmic=Mic%2B1&appvol=0.5",
             [{"socket": "open"}], [{"standby": False, "muted": True, "deaf": False}], 0),
            ("refused", "?appcall=42", [{"socket": "close"}], [], 1),
        ]
        for case, search, steps, reports, ended in cases:
            with self.subTest(case):
                out = run_page(search, steps, "#/dm/42")
                self.assertIsNone(out["error"])
                self.assertEqual((out["reports"], out["ended"]), (reports, ended))
                self.assertEqual(out["sockets"][0]["url"], "ws://127.0.0.1:9/ws/call?channel=42")
        sent = run_page("?appcall=42&appmic=Mic%2B1", [{"socket": "open"}])["sockets"][0]["sent"][0]
        self.assertEqual(sent["mic"], "Mic+1")

    def test_a_link_to_a_groups_call_opens_the_page_idle(self):
        # The invitation to a call group opens "{base}/#/s/{group}" in the browser.
        out = run_page("", [], "#/s/7")
        self.assertEqual((out["error"], out["reports"], out["sockets"]), (None, [IDLE], []))

    def test_without_the_bridge_nothing_throws(self):
        out = run_page("?appcall=standby", [{"ctl": "mute", "args": [True]}], bridge=False)
        self.assertEqual((out["error"], out["reports"], out["sockets"]), (None, [], []))

    def test_a_second_join_is_ignored(self):
        out = run_page("?appcall=standby", [{"ctl": "join", "args": [1, "", {}]}, {"socket": "open"},
                                            {"ctl": "join", "args": [2, "", {}]}])
        self.assertEqual([s["url"] for s in out["sockets"]], ["ws://127.0.0.1:9/ws/call?channel=1"])


    def test_devices_are_picked_by_the_names_the_desktop_lists(self):
        mic, speaker = 'USB "Mic"\tü', "Head\tphones"
        search = ("?appcall=42&appmuted=true&appmic=" + quote(mic) + "&appspk=" + quote(speaker))
        # (case, steps after the call opened, input label, output label, sink ids set, mic opened with)
        cases = [
            ("named devices from the address", [], mic, speaker, ["out-2"], [None, "in-2"]),
            ("the empty name is the default device", [{"ctl": "mic", "args": [""]}, {"ctl": "speaker", "args": [""]}],
             "", "", ["out-2", "out-2", ""], [None, "in-2", None]),
            ("a name no device has falls back to the default", [{"ctl": "speaker", "args": ["Gone"]}],
             mic, "", ["out-2", ""], [None, "in-2"]),
            ("switching the microphone", [{"ctl": "mic", "args": ["Built-in"]}],
             "Built-in", speaker, ["out-2", "out-2"], [None, "in-2", None]),
        ]
        for case, steps, input_label, output_label, sinks, opened in cases:
            with self.subTest(case):
                out = run_page(search, [{"socket": "open"}, *steps], "#/dm/42", devices=DEVICES)
                self.assertIsNone(out["error"])
                self.assertEqual([(m["audio"].get("deviceId") or {}).get("exact") for m in out["media"]], opened)
                self.assertEqual(out["sinks"], sinks)
                last = out["sockets"][0]["sent"][-1]
                self.assertEqual((last["input"], last["output"], last["media_error"]),
                                 (input_label, output_label, ""))
                # Only the microphone in use is open, and it follows the mute state.
                live = [t for t in out["tracks"] if not t["stopped"]]
                self.assertEqual([t["label"] for t in live], [input_label or "Built-in"])
                self.assertFalse(live[0]["enabled"])

    def test_mute_reaches_the_open_microphone(self):
        out = run_page("?appcall=42&appmuted=true", [{"socket": "open"}, {"ctl": "mute", "args": [False]}],
                       devices=DEVICES)
        self.assertEqual([t["enabled"] for t in out["tracks"] if not t["stopped"]], [True])
        self.assertEqual(out["reports"][-1], {"standby": False, "muted": False, "deaf": False})

    def test_a_refused_microphone_is_reported_and_the_call_goes_on(self):
        out = run_page("?appcall=42", [{"socket": "open"}], devices="deny")
        self.assertEqual(out["ended"], 0)
        self.assertEqual(out["sockets"][0]["sent"][-1]["media_error"], "NotAllowedError")

    def test_a_standby_page_opens_no_device(self):
        out = run_page("?appcall=standby", [{"ctl": "mute", "args": [True]}], devices=DEVICES)
        self.assertEqual((out["media"], out["sinks"]), ([], []))
        out = run_page("?appcall=standby", [{"ctl": "join", "args": [7, "", {"mic": "Built-in"}]},
                                            {"socket": "open"}], devices=DEVICES)
        self.assertEqual(out["sockets"][0]["sent"][-1]["input"], "Built-in")
        self.assertEqual(len(out["media"]), 1)  # already the default device: not opened twice


if __name__ == "__main__":
    unittest.main()
