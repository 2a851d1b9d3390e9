"""Pages below the base address that the screens link to, so a test can follow a link."""

from __future__ import annotations

import html

from aiohttp import web

from .store import Store

routes = web.RouteTableDef()

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>{title}</title></head>
<body><h1>{title}</h1><p>{text}</p></body></html>
"""


def page(status: int, title: str, text: str) -> web.Response:
    return web.Response(status=status, text=PAGE.format(title=html.escape(title), text=html.escape(text)),
                        content_type="text/html", charset="utf-8")


@routes.get("/invite/{code}")
async def invite(request: web.Request) -> web.Response:
    store: Store = request.app["store"]
    code = request.match_info["code"]
    group = store.group_by_invite(code)
    if group is None:
        return page(404, "Invite not found", "This invite link is invalid or has been reset.")
    return page(200, f"Join {group.name}", f"{len(group.members)} members · invite {code}")


@routes.get("/favicon.ico")
async def favicon(request: web.Request) -> web.Response:
    # Browsers ask for it by themselves when they show a page (the call window does).
    return web.Response(status=204)
