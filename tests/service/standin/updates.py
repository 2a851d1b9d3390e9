"""The self-update manifest and its download, as a test sets them up."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Optional

from aiohttp import web

MANIFEST_PATH = "/quorb-chat.json"

routes = web.RouteTableDef()


@dataclass
class UpdateOffer:
    """Nothing is offered until a test asks: a missing manifest only makes the client log a line."""

    manifest: Optional[str] = None  # the exact body, so tests can serve malformed ones too
    status: int = 200
    downloads: dict[str, bytes] = field(default_factory=dict)
    # path -> bytes sent before the connection is cut, the full length still announced
    cut_after: dict[str, int] = field(default_factory=dict)
    # path -> a local file served as it is (a whole program is too big to post as base64)
    files: dict[str, str] = field(default_factory=dict)

    def clear(self) -> None:
        self.manifest, self.status = None, 200
        self.downloads.clear()
        self.cut_after.clear()
        self.files.clear()


@routes.get(MANIFEST_PATH)
async def manifest(request: web.Request) -> web.Response:
    offer: UpdateOffer = request.app["updates"]
    if offer.manifest is None:
        raise web.HTTPNotFound()
    return web.Response(status=offer.status, text=offer.manifest, content_type="application/json")


async def download(request: web.Request) -> web.StreamResponse:
    offer: UpdateOffer = request.app["updates"]
    if request.path in offer.files and request.method == "GET":
        return web.FileResponse(offer.files[request.path],
                                headers={"Content-Type": "application/octet-stream"})
    content = offer.downloads.get(request.path)
    if content is None or request.method not in ("GET", "HEAD"):
        raise web.HTTPNotFound()
    cut = offer.cut_after.get(request.path)
    if cut is None or request.method == "HEAD":
        return web.Response(body=content, content_type="application/octet-stream")
    response = web.StreamResponse(headers={"Content-Type": "application/octet-stream"})
    response.content_length = len(content)
    await response.prepare(request)
    await response.write(content[:cut])
    await response.drain()
    # Mid-body: the client sees the connection end before the announced length.
    request.transport.close()
    return response
