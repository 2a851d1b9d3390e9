"""Uploaded files: raw-body upload, serving them by their url and as pictures."""

from __future__ import annotations

import mimetypes
import os
import secrets
from typing import Optional
from urllib.parse import quote

from aiohttp import web

from .http_util import ok, require_user
from .model import Upload, attachment_record
from .recorder import MAX_UPLOAD
from .store import ApiError, Store

MAX_PICTURE = 4 * 1024 * 1024

routes = web.RouteTableDef()


def sniff_image(head: bytes) -> Optional[str]:
    if head.startswith(b"\x89PNG\r\n\x1a\n"):
        return "image/png"
    if head.startswith(b"\xff\xd8\xff"):
        return "image/jpeg"
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return "image/gif"
    if head[:4] == b"RIFF" and head[8:12] == b"WEBP":
        return "image/webp"
    return None


def media_type(name: str, content: bytes) -> str:
    """Pictures by their bytes; a name that only claims a picture is served as a plain file."""
    sniffed = sniff_image(content[:16])
    if sniffed:
        return sniffed
    guessed, _ = mimetypes.guess_type(name)
    if not guessed or guessed.startswith("image/"):
        return "application/octet-stream"
    return guessed


def picture_upload(store: Store, upload_id: str, user_id: int) -> Upload:
    """A picture the user uploaded; someone else's upload is as good as none."""
    upload = store.uploads.get(upload_id)
    if upload is None or upload.owner_id != user_id:
        raise ApiError(400, "upload the picture first")
    if not upload.mime.startswith("image/"):
        raise ApiError(400, "pictures must be PNG, JPG, WebP or GIF")
    if upload.size > MAX_PICTURE:
        raise ApiError(400, "that picture is too big (4 MB max)")
    return upload


def store_upload(store: Store, owner_id: int, name: str, content: bytes) -> Upload:
    upload_id = secrets.token_hex(8)
    path = store.upload_path(upload_id)
    temp = path + ".part"
    with open(temp, "wb") as out:
        out.write(content)
    os.replace(temp, path)
    upload = Upload(id=upload_id, owner_id=owner_id, name=name, mime=media_type(name, content),
                    size=len(content), path=path)
    store.uploads[upload_id] = upload
    return upload


@routes.post("/api/upload")
async def upload(request: web.Request) -> web.Response:
    store: Store = request.app["store"]
    user = require_user(request, store)
    name = request.query.get("name", "").strip() or "file"
    content = await request.read()
    if not content and store.settings.refuse_empty:
        raise ApiError(400, "the file is empty")
    if len(content) > MAX_UPLOAD:
        raise ApiError(413, "files can be up to 25 MB")
    return ok(attachment_record(store_upload(store, user.id, os.path.basename(name) or "file", content)),
              shape="attachment")


def file_response(upload: Upload, inline: bool) -> web.StreamResponse:
    if not os.path.exists(upload.path):
        raise web.HTTPNotFound()
    response = web.FileResponse(upload.path, headers={"Content-Type": upload.mime})
    disposition = "inline" if inline else "attachment"
    response.headers["Content-Disposition"] = f"{disposition}; filename*=UTF-8''{quote(upload.name, safe='')}"
    return response


@routes.get("/files/{id}/{name}")
async def serve_file(request: web.Request) -> web.StreamResponse:
    store: Store = request.app["store"]
    upload = store.uploads.get(request.match_info["id"])
    if upload is None:
        raise web.HTTPNotFound()
    return file_response(upload, upload.mime.startswith("image/"))


@routes.get("/u/{id}/picture")
async def serve_picture(request: web.Request) -> web.StreamResponse:
    store: Store = request.app["store"]
    upload = store.uploads.get(request.match_info["id"])
    if upload is None or not upload.mime.startswith("image/"):
        raise web.HTTPNotFound()
    return file_response(upload, True)
