"""What the client sent, and the faults tests ask for: the middleware in front of every route."""

from __future__ import annotations

import asyncio
import json
import sys
import time
from dataclasses import dataclass
from typing import Optional

from aiohttp import web
from multidict import CIMultiDict

from . import shape, strict, updates
from .http_util import JsonAnswer, dumps
from .store import ApiError

BODY_KEPT = 65536
CONTROL_PREFIX = "/_test/"
MAX_UPLOAD = 26_214_400


@dataclass
class Fault:
    path: str
    method: Optional[str]  # None matches every method
    prefix: bool
    remaining: int
    status: Optional[int]  # None: answer normally after the delay
    body: Optional[str]
    headers: list  # [name, value] pairs: a header may repeat (several Set-Cookie)
    delay_ms: int
    drop: bool  # close the connection without an answer

    def matches(self, request: web.Request, path: str) -> bool:
        if self.method and self.method.upper() != request.method:
            return False
        return path.startswith(self.path) if self.prefix else path == self.path


def fault_from_json(spec: dict) -> Fault:
    if not isinstance(spec.get("path"), str) or not spec["path"].startswith("/"):
        raise ApiError(400, "fault needs a path beginning with /")
    body = spec.get("body")
    if "json" in spec:
        body = json.dumps(spec["json"], ensure_ascii=False, separators=(",", ":"))
    if body is not None and not isinstance(body, str):
        raise ApiError(400, "fault body must be text (or use json)")
    return Fault(
        path=spec["path"],
        method=spec.get("method"),
        prefix=bool(spec.get("prefix", False)),
        remaining=int(spec.get("count", 1)),
        status=spec.get("status"),
        body=body,
        headers=header_pairs(spec.get("headers")),
        delay_ms=int(spec.get("delay_ms", 0)),
        drop=bool(spec.get("drop", False)),
    )


def header_pairs(value) -> list:
    """Fault headers as {name: value} or as [[name, value], ...] for repeated ones."""
    if value is None:
        return []
    if isinstance(value, dict):
        value = list(value.items())
    if not isinstance(value, list) or not all(
            isinstance(p, (list, tuple)) and len(p) == 2 and all(isinstance(x, str) for x in p) for p in value):
        raise ApiError(400, "fault headers must be an object or a list of [name, value] pairs")
    return [list(p) for p in value]


def error_response(status: int, text: str) -> web.Response:
    return web.json_response({"error": text}, status=status)


class Recorder:
    """Keeps traffic only for the test control; a local run would otherwise grow without end."""

    def __init__(self, enabled: bool = True) -> None:
        self.enabled = enabled
        self.requests: list[dict] = []
        self.frames: list[dict] = []
        self.faults: list[Fault] = []
        self.seq = 0

    def clear(self) -> None:
        self.requests.clear()
        self.frames.clear()
        self.faults.clear()

    def _next(self) -> int:
        self.seq += 1
        return self.seq

    def frame(self, direction: str, connection: int, user_id: int, text: str, kind: str = "live",
              opcode: str = "text") -> None:
        """One WebSocket frame; `text` is a text frame's text, else its payload in base64."""
        if not self.enabled:
            return
        self.frames.append({
            "seq": self._next(), "time_ms": int(time.time() * 1000), "dir": direction,
            "conn": connection, "user": user_id, "text": text, "kind": kind, "type": opcode,
        })

    def take_fault(self, request: web.Request, path: str) -> Optional[Fault]:
        """The first fault for this request; `path` is below the base address."""
        for fault in self.faults:
            if fault.remaining > 0 and fault.matches(request, path):
                fault.remaining -= 1
                if fault.remaining == 0:
                    self.faults.remove(fault)
                return fault
        return None

    async def record(self, request: web.Request):
        """Keeps the request; gives its entry and the refusal of a body over the limit, if any."""
        body = b""
        too_large = None
        if request.can_read_body:
            try:
                body = await request.read()
            except web.HTTPRequestEntityTooLarge as error:
                too_large = error
        entry = {
            "seq": self._next(),
            "time_ms": int(time.time() * 1000),
            "method": request.method,
            "path": request.path,
            "raw_path": request.raw_path,
            "query": request.query_string,
            # Kept as a list: repeated headers and their order matter to header tests.
            "headers": [[k, v] for k, v in request.headers.items()],
            "body": body[:BODY_KEPT].decode("utf-8", errors="replace"),
            "body_size": request.content_length if too_large else len(body),
            "status": None,  # filled in once answered
        }
        self.requests.append(entry)
        return entry, too_large

    @staticmethod
    async def apply(fault: Fault, request: web.Request) -> Optional[web.Response]:
        if fault.delay_ms:
            await asyncio.sleep(fault.delay_ms / 1000)
        if fault.drop:
            if request.transport:
                request.transport.abort()
            raise asyncio.CancelledError()
        if fault.status is None:
            return None
        headers = CIMultiDict((name, value) for name, value in fault.headers)
        content_type = None if "Content-Type" in headers else "application/json"
        return web.Response(status=fault.status, text=fault.body or "", headers=headers,
                            content_type=content_type)

    @web.middleware
    async def middleware(self, request: web.Request, handler):
        store = request.app["store"]
        path = store.below_base(request.path)
        control = path.startswith(CONTROL_PREFIX)
        entry: Optional[dict] = None
        try:
            if not control and self.enabled:
                entry, too_large = await self.record(request)
                if too_large:
                    raise too_large
                fault = self.take_fault(request, path)
                if fault:
                    answer = await self.apply(fault, request)
                    if answer is not None:
                        return self.answered(entry, answer)
            offer = request.app["updates"]
            if not control and request.method in ("GET", "HEAD") and (
                    request.path in offer.downloads or request.path in offer.files):
                # A test that puts an update file at a path wants it there, "/" included.
                answer = await updates.download(request)
                return self.answered(entry, answer)
            if not control:
                if store.settings.strict:
                    try:
                        await strict.check(request, path, store.base_url)
                    except ApiError as refusal:
                        # The client must never send these: say so where a failing test shows it.
                        print(f"strict: refused {request.method} {request.path}: {refusal.text}",
                              file=sys.stderr, flush=True)
                        raise
                else:
                    check_origin(request)
            answer = await handler(request)
            return self.answered(entry, answer if control else shaped(answer, store.settings))
        except ApiError as refusal:
            return self.answered(entry, error_response(refusal.status, refusal.text))
        except web.HTTPRequestEntityTooLarge:
            return self.answered(entry, error_response(413, "files can be up to 25 MB"))
        except web.HTTPException as http:
            if http.status >= 400 and path.startswith("/api/"):
                return self.answered(entry, error_response(http.status, http.reason.lower()))
            self.answered(entry, http)
            raise

    @staticmethod
    def answered(entry: Optional[dict], response: web.StreamResponse) -> web.StreamResponse:
        if entry is not None:
            entry["status"] = response.status
            if isinstance(response, web.Response) and response.status >= 400 and response.text:
                try:
                    entry["error"] = json.loads(response.text).get("error")
                except (ValueError, AttributeError):
                    pass
        return response


def shaped(response: web.StreamResponse, settings) -> web.StreamResponse:
    """Puts the records of a JSON answer in the configured wire form."""
    if isinstance(response, JsonAnswer) and response.shape:
        form = shape.attachment if response.shape == "attachment" else shape.answer
        response.text = dumps(form(response.value, settings))
    return response


def check_origin(request: web.Request) -> None:
    """Lenient mode: refuses only writes whose Origin names another site."""
    origin = request.headers.get("Origin")
    if origin is None or request.method in ("GET", "HEAD", "OPTIONS"):
        return
    host = request.headers.get("Host", "")
    if origin != f"http://{host}":
        raise ApiError(403, f"requests must come from {host}")
