"""The call page's script, run under node with a stub document, socket and bridge."""

import json
import os
import shutil
import subprocess
import unittest

from harness import HERE

NODE = shutil.which("node") or shutil.which("nodejs")
PAGE = os.path.join(HERE, "standin", "call_page.html")
DRIVER = os.path.join(HERE, "call_page_driver.js")
IDLE = {"standby": True, "muted": False, "deaf": False}


def run_page(search: str, steps=(), hash_part: str = "", bridge: bool = True) -> dict:
    done = subprocess.run([NODE, DRIVER, PAGE, search, hash_part, json.dumps(list(steps)),
                           "yes" if bridge else "no"], capture_output=True, timeout=30, check=True)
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
                                             "speaker": "", "noise": False, "volume": 0.85})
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

    def test_without_the_bridge_nothing_throws(self):
        out = run_page("?appcall=standby", [{"ctl": "mute", "args": [True]}], bridge=False)
        self.assertEqual((out["error"], out["reports"], out["sockets"]), (None, [], []))

    def test_a_second_join_is_ignored(self):
        out = run_page("?appcall=standby", [{"ctl": "join", "args": [1, "", {}]}, {"socket": "open"},
                                            {"ctl": "join", "args": [2, "", {}]}])
        self.assertEqual([s["url"] for s in out["sockets"]], ["ws://127.0.0.1:9/ws/call?channel=1"])


if __name__ == "__main__":
    unittest.main()
