"""Uploads: raw bodies in, Attachment records out, files and pictures served without a session."""

import struct
import unittest
import zlib

from harness import ServiceCase

MAX = 26_214_400


def tiny_png() -> bytes:
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00\xff")) + chunk(b"IEND", b""))


class UploadTests(ServiceCase):
    async def fetch(self, path: str):
        async with self.http.get(self.base + path) as r:
            return r.status, r.headers.get("Content-Type", ""), await r.read()

    async def test_pictures_are_known_by_their_bytes(self):
        _, token = await self.person("Ann")
        cases = [("picture.png", tiny_png(), "image/png", 200),
                 ("holiday+photo.jpg", b"\xff\xd8\xff\xe0rest", "image/jpeg", 200),
                 ("fake.png", b"not a picture", "application/octet-stream", 404),
                 ("notes.txt", b"plain words", "text/plain", 404)]
        for name, content, mime, picture_status in cases:
            with self.subTest(name=name):
                status, attachment = await self.upload(token, name, content)
                self.assertEqual(status, 200, attachment)
                self.assertEqual(set(attachment), {"id", "mime", "name", "size", "url"})
                self.assertIsInstance(attachment["id"], str)
                self.assertEqual((attachment["mime"], attachment["size"]), (mime, len(content)))
                self.assertEqual(attachment["name"], name.replace("+", " "))
                self.assertTrue(attachment["url"].startswith("/"))
                got_status, _, body = await self.fetch(attachment["url"])
                self.assertEqual((got_status, body), (200, content))
                self.assertEqual((await self.fetch(f"/u/{attachment['id']}/picture"))[0], picture_status)

    async def test_name_is_form_decoded(self):
        _, token = await self.person("Ann")
        _, attachment = await self.upload(token, "a+b%26c%F0%9F%91%8D.txt", b"x")
        self.assertEqual(attachment["name"], "a b&c👍.txt")

    async def test_size_limits(self):
        _, token = await self.person("Ann")
        status, attachment = await self.upload(token, "big.bin", b"\0" * MAX)
        self.assertEqual((status, attachment["size"]), (200, MAX))
        self.assertEqual(await self.upload(token, "bigger.bin", b"\0" * (MAX + 1)),
                         (413, {"error": "files can be up to 25 MB"}))

    async def test_uploads_become_attachments_avatars_and_icons(self):
        ann, token = await self.person("Ann")
        bob, bob_token = await self.person("Bob")
        server = await self.group(ann, [bob])
        _, picture = await self.upload(token, "picture.png", tiny_png())
        _, notes = await self.upload(token, "notes.txt", b"words")
        me = (await self.ok("PATCH", "/api/me", token, {"avatar": picture["id"], "color": 2, "name": "Ann"}))["me"]
        self.assertEqual(me["avatar"], f"/u/{picture['id']}/picture")
        await self.refused("PATCH", f"/api/servers/{server['id']}", token,
                           {"color": 1, "icon": notes["id"], "name": "G"}, 400, "pictures must be PNG, JPG, WebP or GIF")
        await self.ok("PATCH", f"/api/servers/{server['id']}", token, {"color": 1, "icon": picture["id"], "name": "G"})
        state = await self.control("GET", "/_test/state")
        self.assertEqual(state["servers"][0]["icon"], f"/u/{picture['id']}/picture")
        self.assertIsNone((await self.ok("PATCH", "/api/me", token, {"avatar": "", "color": 2, "name": "Ann"}))
                          ["me"]["avatar"])

        channel = self.text_channel(server)
        sent = (await self.ok("POST", f"/api/channels/{channel}/messages", token,
                              {"attachments": [picture["id"], notes["id"]], "content": "", "reply_to": None}))
        self.assertEqual([a["name"] for a in sent["message"]["attachments"]], ["picture.png", "notes.txt"])
        # Someone else's upload cannot be attached.
        await self.refused("POST", f"/api/channels/{channel}/messages", bob_token,
                           {"attachments": [notes["id"]], "content": "mine", "reply_to": None}, 400,
                           "an attached file is missing — upload it again")


if __name__ == "__main__":
    unittest.main()
