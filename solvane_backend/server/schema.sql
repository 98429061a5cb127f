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
  enabled boolean NOT NULL DEFAULT false,
  active_level bigint NOT NULL DEFAULT 0,
  vacancy_enabled boolean NOT NULL DEFAULT false,
  inactive_level bigint NOT NULL DEFAULT 0,
  vacancy_delay_sec bigint NOT NULL DEFAULT 0,
  dh_enabled boolean NOT NULL DEFAULT false,
  mode bigint NOT NULL DEFAULT 0,
  delay_sec bigint NOT NULL DEFAULT 0,
  cancel_count bigint NOT NULL DEFAULT 0,
  repeat_weekdays bigint NOT NULL DEFAULT 0,
  schedule_type bigint NOT NULL DEFAULT 0,
  on_at_sunset boolean NOT NULL DEFAULT false,
  on_at_offset bigint NOT NULL DEFAULT 0,
  off_at_sunset boolean NOT NULL DEFAULT false,
  off_at_offset bigint NOT NULL DEFAULT 0,
  on_at_hour bigint NOT NULL DEFAULT 0,
  on_at_minute bigint NOT NULL DEFAULT 0,
  on_for_duration_sec bigint NOT NULL DEFAULT 0,
  off_at_hour bigint NOT NULL DEFAULT 0,
  off_at_minute bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_setback_settings_group ON group_setback_settings (group_id);

CREATE TABLE group_overrides (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  level bigint NOT NULL DEFAULT 0,
  started_at timestamptz NOT NULL DEFAULT now(),
  timeout_sec bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_overrides_group ON group_overrides (group_id);

CREATE TABLE scenes (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id) ON DELETE CASCADE,
  name text NOT NULL DEFAULT '',
  vacancy_enabled boolean NOT NULL DEFAULT false,
  vacancy_timeout_sec bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE group_scene_settings (
  id bigserial PRIMARY KEY,
  scene_id bigint REFERENCES scenes(id) ON DELETE CASCADE,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  level bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_scene_settings_scene_group ON group_scene_settings (scene_id, group_id);

CREATE TABLE keypads (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  name text NOT NULL DEFAULT '',
  button_count bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE keypad_buttons (
  id bigserial PRIMARY KEY,
  keypad_id bigint REFERENCES keypads(id) ON DELETE CASCADE,
  scene_id bigint REFERENCES scenes(id),
  button_number bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE dali_ballasts (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  device_uuid text NOT NULL DEFAULT '',
  driver_input_power double precision NOT NULL DEFAULT 0,
  driver_operation_time numeric(20) NOT NULL DEFAULT 0,
  driver_energy_consumption double precision NOT NULL DEFAULT 0,
  maximum_input_power double precision NOT NULL DEFAULT 0,
  lamp_operation_time numeric(20) NOT NULL DEFAULT 0,
  expected_lifetime_ballast numeric(20) NOT NULL DEFAULT 0,
  error_lamp boolean NOT NULL DEFAULT false,
  error_overall boolean NOT NULL DEFAULT false,
  driver_temperature bigint NOT NULL DEFAULT 0,
  zone_title text NOT NULL DEFAULT '',
  group_title text NOT NULL DEFAULT '',
  light_level bigint NOT NULL DEFAULT 0,
  device_address text NOT NULL DEFAULT '',
  gtin text NOT NULL DEFAULT '',
  colour_temperature bigint NOT NULL DEFAULT 0,
  cri bigint NOT NULL DEFAULT 0,
  dali_serial text NOT NULL DEFAULT '',
  title text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_configs (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  battery_type smallint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_tests (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  test_type smallint NOT NULL DEFAULT 0,
  status smallint NOT NULL DEFAULT 0,
  started_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_node_tests (
  id bigserial PRIMARY KEY,
  battery_backup_test_id bigint REFERENCES battery_backup_tests(id) ON DELETE CASCADE,
  node_id bigint REFERENCES nodes(id),
  status smallint NOT NULL DEFAULT 0,
  test_duration_sec bigint,
  expected_duration_sec bigint NOT NULL DEFAULT 0,
  started_at timestamptz
);

CREATE TABLE modbus_generics (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  modbus_address bigint NOT NULL DEFAULT 0,
  num_channels bigint NOT NULL DEFAULT 0,
  channel_enabled boolean[],
  channel_register integer[],
  channel_width_words integer[],
  channel_data_type integer[],
  channel_data_order integer[],
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE modbus_power_meters (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  device_type bigint NOT NULL DEFAULT 0,
  modbus_address bigint NOT NULL DEFAULT 0,
  ct_size double precision NOT NULL DEFAULT 0,
  num_phases bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE modbus_pulse_counters (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  device_type bigint NOT NULL DEFAULT 0,
  modbus_address bigint NOT NULL DEFAULT 0,
  num_channels bigint NOT NULL DEFAULT 0,
  channel_width_bits bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- A sensor stands for a Modbus device through device_id.
CREATE TABLE sensors (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  device_id bigint,
  updated_at timestamptz NOT NULL DEFAULT now()
);
