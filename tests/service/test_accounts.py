"""Sign-in, sessions and e-mail confirmation as the client relies on them."""

import unittest

import aiohttp

from harness import ServiceCase


def session_cookie(response: aiohttp.ClientResponse) -> str:
    for value in response.headers.getall("Set-Cookie", []):
        if value.startswith("chat_session="):
            return value[len("chat_session="):].split(";")[0]
    return ""


def account_form(email: str, password: str, name: str = "Someone", lang: str = "en") -> dict:
    """The welcome screen's sign-up and sign-in body: the e-mail goes out twice."""
    return {"email": email, "keep_guest": False, "lang": lang, "name": name, "password": password,
            "username": email}


class AccountTests(ServiceCase):
    async def sign_in(self, path: str, body: dict) -> tuple[int, dict, str, list]:
        async with self.http.post(self.base + path, json=body, headers={"Origin": self.base}) as r:
            return r.status, await r.json(), session_cookie(r), r.headers.getall("Set-Cookie", [])

    async def test_guest_session_is_a_cookie_the_live_session_accepts(self):
        status, answer, token, cookies = await self.sign_in("/api/guest", {"color": 6, "name": "probe"})
        self.assertEqual(status, 200)
        self.assertTrue(token)
        self.assertIn("HttpOnly", cookies[0])
        self.assertIn("Path=/", cookies[0])
        me = answer["me"]
        self.assertEqual((me["name"], me["color"], me["guest"]), ("probe", 6, True))
        self.assertRegex(me["handle"], r"^[a-z0-9_]{3,20}$")
        self.assertEqual((await self.ok("GET", "/api/me", token))["me"]["id"], me["id"])
        ws = await self.live(token)
        self.assertEqual(ws.ready["me"], me["id"])

    async def test_signed_out_means_null_me_and_refused_live_session(self):
        _, _, token, _ = await self.sign_in("/api/guest", {"color": 1, "name": "Gone"})
        await self.ok("POST", "/api/logout", token)
        for case, cookie in [("no cookie", None), ("unknown", "nonsense"), ("logged out", token)]:
            with self.subTest(case):
                self.assertEqual(await self.ok("GET", "/api/me", cookie), {"me": None})
                with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
                    await self.live(cookie)
                self.assertEqual(refused.exception.status, 401)

    async def test_logout_closes_that_sessions_live_connection(self):
        _, _, token, _ = await self.sign_in("/api/guest", {"color": 1, "name": "Leaving"})
        ws = await self.live(token)
        await self.ok("POST", "/api/logout", token)
        message = await ws.receive(timeout=5)
        self.assertEqual(message.type, aiohttp.WSMsgType.CLOSE)

    async def test_refusals_carry_the_services_texts(self):
        await self.sign_in("/api/signup", {"email": "ann@example.com", "keep_guest": False, "lang": "en",
                                           "name": "Ann", "password": "long enough", "username": "ann@example.com"})
        cases = [
            ("/api/guest", {"color": 0, "name": "x" * 33}, 400, "name: 1–32 characters"),
            ("/api/signup", account_form("no-at-sign", "long enough", "X"), 400, "enter a valid email address"),
            ("/api/signup", account_form("b@example.com", "short", "B"),
             400, "password must be at least 8 characters"),
            ("/api/signup", account_form("ANN@example.com", "long enough", "A"),
             409, "there's already an account with that email — sign in instead"),
            ("/api/login", account_form("ann@example.com", "wrong one!"), 401, "wrong email or password"),
            ("/api/login", account_form("nobody@example.com", "long enough"), 401, "wrong email or password"),
        ]
        for path, body, status, text in cases:
            with self.subTest(path=path, body=body):
                got_status, answer, token, _ = await self.sign_in(path, body)
                self.assertEqual((got_status, answer, token), (status, {"error": text}, ""))

    async def test_account_dialog_sign_in_without_name_or_lang(self):
        await self.sign_in("/api/signup", {"email": "cy@example.com", "keep_guest": True,
                                           "password": "long enough", "username": "cy@example.com"})
        status, answer, token, _ = await self.sign_in(
            "/api/login", {"email": "cy@example.com", "keep_guest": True, "password": "long enough",
                           "username": "cy@example.com"})
        self.assertEqual(status, 200)
        self.assertTrue(token)
        self.assertEqual((answer["me"]["name"], answer["me"]["mail"]), ("cy", "cy@example.com"))

    async def test_school_address_confirms_a_code_and_joins_the_class(self):
        signup = {"email": "kid@school.test", "keep_guest": False, "lang": "he", "name": "Kid",
                  "password": "long enough", "username": "kid@school.test"}
        _, answer, token, _ = await self.sign_in("/api/signup", signup)
        self.assertTrue(answer["me"]["must_verify"])
        self.assertTrue((await self.ok("GET", "/api/me", token))["me"]["must_verify"])
        with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
            await self.live(token)
        self.assertEqual(refused.exception.status, 403)
        await self.refused("POST", "/api/servers", token, {"kind": None, "name": "x"}, 403,
                           "verify your email first")

        mailed = await self.control("GET", "/_test/mail?to=kid@school.test")
        self.assertRegex(mailed["code"], r"^\d{6}$")
        self.assertEqual(mailed["lang"], "he")
        wrong = "000000" if mailed["code"] != "000000" else "111111"
        await self.refused("POST", "/api/verify", token, {"code": wrong}, 400,
                           "wrong code — check the email and try again")
        me = (await self.ok("POST", "/api/verify", token, {"code": mailed["code"]}))["me"]
        self.assertEqual((me["verified"], me["must_verify"]), (True, False))

        ws = await self.live(token)
        classes = [s for s in ws.ready["servers"] if s["special"] == "class"]
        self.assertEqual(len(classes), 1)
        self.assertIn(me["id"], classes[0]["members"])
        await self.refused("POST", f"/api/servers/{classes[0]['id']}/leave", token, None, 400,
                           "you can't leave this group")

    async def test_a_school_user_not_yet_verified_uses_the_app_and_joins_the_class_later(self):
        await self.control("POST", "/_test/config", {"school_must_verify": False})
        _, answer, token, _ = await self.sign_in("/api/signup", account_form("pupil@school.test", "long enough"))
        self.assertEqual((answer["me"]["verified"], answer["me"]["must_verify"]), (False, False))
        ws = await self.live(token)
        self.assertEqual(ws.ready["servers"], [])
        await self.ok("POST", "/api/servers", token, {"kind": None, "name": "Mine"})
        # The home screen's note asks for a code quietly, then the check dialog sends it.
        await self.ok("POST", "/api/verify/send", token, {"lang": "en"})
        mailed = await self.control("GET", "/_test/mail?to=pupil@school.test")
        me = (await self.ok("POST", "/api/verify", token, {"code": mailed["code"]}))["me"]
        self.assertEqual((me["verified"], me["must_verify"]), (True, False))
        joined = await self.wait_for(ws, "server", where=lambda f: f["server"]["special"] == "class")
        self.assertIn(me["id"], joined["server"]["members"])

    async def test_code_expires_and_a_new_one_replaces_it(self):
        _, _, token, _ = await self.sign_in("/api/signup", account_form("late@school.test", "long enough"))
        old = (await self.control("GET", "/_test/mail?to=late@school.test"))["code"]
        await self.control("POST", "/_test/clock", {"advance_ms": 16 * 60 * 1000})
        await self.refused("POST", "/api/verify", token, {"code": old}, 400,
                           "that code has expired — send a new one")
        await self.ok("POST", "/api/verify/send", token, {"lang": "en"})
        new = await self.control("GET", "/_test/mail?to=late@school.test")
        self.assertEqual(new["sent_count"], 2)
        self.assertFalse((await self.ok("POST", "/api/verify", token, {"code": new["code"]}))["me"]["must_verify"])

    async def test_profile_changes_reach_people_who_know_the_user(self):
        ann, ann_token = await self.person("Ann", handle="ann")
        bob, bob_token = await self.person("Bob", handle="bob")
        await self.group(ann, [bob])
        bob_ws = await self.live(bob_token)
        cases = [
            ({"color": 1, "handle": "x", "name": "Ann"}, 400, "username: 3–20 letters, numbers or _"),
            ({"color": 1, "handle": "BOB", "name": "Ann"}, 409, "that username is taken"),
            ({"color": 1, "name": ""}, 400, "name: 1–32 characters"),
            ({"avatar": "missing", "color": 1, "name": "Ann"}, 400, "upload the picture first"),
        ]
        for body, status, text in cases:
            with self.subTest(body=body):
                await self.refused("PATCH", "/api/me", ann_token, body, status, text)
        me = (await self.ok("PATCH", "/api/me", ann_token, {"color": 4, "handle": " annie ", "name": " Annie "}))["me"]
        self.assertEqual((me["name"], me["handle"], me["color"]), ("Annie", "annie", 4))
        event = await self.wait_for(bob_ws, "user")
        self.assertEqual(event["user"]["handle"], "annie")

    async def test_geo_and_writes_from_another_site(self):
        self.assertEqual(await self.ok("GET", "/api/geo"), {"country": "US"})
        _, token = await self.person("Ann")
        async with self.http.post(self.base + "/api/servers", json={"name": "x"},
                                  headers={"Origin": "http://elsewhere.example",
                                           "Cookie": f"chat_session={token}"}) as r:
            self.assertEqual(r.status, 403)


if __name__ == "__main__":
    unittest.main()
