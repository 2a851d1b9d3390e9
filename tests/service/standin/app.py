"""Puts the routes, the state and the middleware together into one application."""

from __future__ import annotations

import asyncio
import shutil
from typing import Optional

from aiohttp import web

from . import api_account, api_groups, api_messages, calls, control, live, pages, updates, uploads
from .demo import seed_demo
from .hub import Hub
from .recorder import MAX_UPLOAD, Recorder
from .store import Store


def build_app(test_control: bool = False, school_domain: Optional[str] = None,
              country: Optional[str] = None, demo: bool = False, strict: bool = True,
              base_path: str = "") -> tuple[web.Application, list[str]]:
    """The service; with a base path every route lives below it (the base address has a path)."""
    recorder = Recorder(enabled=test_control)
    store = Store()
    if school_domain:
        store.defaults.school_domain = school_domain
    if country:
        store.defaults.country = country
    store.defaults.strict = strict
    store.reset_settings()
    store.base_path = base_path.rstrip("/")
    hub = Hub(store, recorder)
    # One byte over the largest upload: the reader refuses a body that reaches the limit.
    app = web.Application(middlewares=[recorder.middleware], client_max_size=MAX_UPLOAD + 1)
    app["store"] = store
    app["hub"] = hub
    app["recorder"] = recorder
    app["calls"] = calls.Calls(store, hub)
    app["updates"] = updates.UpdateOffer()
    app["forged_frame"] = {"said": 0}
    for table in (api_account.routes, api_messages.routes, api_groups.routes, uploads.routes,
                  live.routes, calls.routes, updates.routes, pages.routes):
        app.add_routes(table)
    if test_control:
        app.add_routes(control.routes)
    # Last: update downloads live at whatever path the manifest names.
    app.router.add_route("*", "/{tail:.*}", updates.download)
    notes = seed_demo(store) if demo else []

    async def background(app: web.Application):
        task = asyncio.create_task(calls.sweeper(app))
        yield
        task.cancel()
        shutil.rmtree(store.upload_dir, ignore_errors=True)

    async def close_sockets(app: web.Application) -> None:
        # Open sockets would otherwise hold the shut-down until its time-out.
        for conn in list(hub.connections.values()) + list(app["calls"].connections.values()):
            await conn.ws.close(code=1001)

    app.cleanup_ctx.append(background)
    app.on_shutdown.append(close_sockets)
    if not store.base_path:
        return app, notes
    root = web.Application(client_max_size=MAX_UPLOAD + 1)
    root.add_subapp(store.base_path, app)
    root["service"] = app
    return root, notes


def service_of(app: web.Application) -> web.Application:
    return app.get("service", app)


def set_base_url(app: web.Application, host_url: str) -> None:
    """Called once the port is known: the address requests must name as their Origin."""
    store: Store = service_of(app)["store"]
    store.base_url = host_url + store.base_path
