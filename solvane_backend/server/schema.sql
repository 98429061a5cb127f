-- Relational tables of the backend records (PostgreSQL 15 with ltree).
-- Column names are the records' column names; ids are bigserial keys.

CREATE TABLE organizations (
  id bigserial PRIMARY KEY,
  name text NOT NULL DEFAULT '',
  short_name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sites (
  id bigserial PRIMARY KEY,
  organization_id bigint REFERENCES organizations(id),
  name text NOT NULL DEFAULT '',
  address text NOT NULL DEFAULT '',
  tz_location text NOT NULL DEFAULT '',
  lat double precision NOT NULL DEFAULT 0,
  long double precision NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE areas (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE networks (
  id bigserial PRIMARY KEY,
  area_id bigint REFERENCES areas(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE nodes (
  id bigserial PRIMARY KEY,
  network_id bigint REFERENCES networks(id),
  product_code bigint NOT NULL DEFAULT 0,
  node_type bigint NOT NULL DEFAULT 0,
  sn bigint NOT NULL DEFAULT 0,
  name text NOT NULL DEFAULT '',
  attributes jsonb NOT NULL DEFAULT '{}',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE users (
  id bigserial PRIMARY KEY,
  organization_id bigint REFERENCES organizations(id),
  name text NOT NULL DEFAULT '',
  email text NOT NULL DEFAULT '',
  superuser boolean NOT NULL DEFAULT false,
  org_admin boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE groups (
  id bigserial PRIMARY KEY,
  parent_id bigint REFERENCES groups(id),
  parent_path ltree NOT NULL,
  name text NOT NULL DEFAULT '',
  site_id bigint REFERENCES sites(id),
  node_id bigint REFERENCES nodes(id),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX groups_parent_path ON groups USING gist (parent_path);
CREATE INDEX groups_parent_id ON groups (parent_id);

CREATE TABLE group_permissions (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  user_id bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  permit_control boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_permissions_group_user ON group_permissions (group_id, user_id);

CREATE TABLE group_settings (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  active_level bigint NOT NULL DEFAULT 0,
  vacancy_enabled boolean NOT NULL DEFAULT false,
  inactive_level bigint NOT NULL DEFAULT 0,
  vacancy_delay_sec bigint NOT NULL DEFAULT 0,
  dh_enabled boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_settings_group ON group_settings (group_id);

CREATE TABLE group_setback_settings (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE group_overrides (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE scenes (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE group_scene_settings (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  scene_id bigint REFERENCES scenes(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE keypads (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE dali_ballasts (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_tests (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  updated_at timestamptz NOT NULL DEFAULT now()
);
