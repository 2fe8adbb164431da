Content-Type: multipart/mixed; boundary="===============2350693589969375978=="
MIME-Version: 1.0
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm08] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2350693589969375978==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

Hello,
the files are attached.

--===============2350693589969375978==
Content-Type: application/pdf; Name="form.pdf"
MIME-Version: 1.0
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename="form.pdf"

pO07F7ZX1wp0Y5TXJnz6ffk8t5kNgFrsufJuNv0CYgd6r5nHhVIm/kk3OJgpUfv5Xp760y4N8UJg
7JyccNWVPGvMJ7mULK4FlnBpxgtolz837RdYCOuLpEobjhgYSWW/FFfW5eh6uiH2JxAe7OofGqj+
i47MonK9hiTG/T7dr+XYl7pZ7rRxkmms7UImRTSWEwnoYfsln3EUw8MzF7Ypfm+H9r/z/+8aezRQ
TCbu+vAU970SMPpQdDCyb5iQmQh0GpRaQjT2E5wFA9Mth/FdHu56TAQxclXpRzi+1iObPvU2T7Jg
oaUdzmNfl5lSoK8juU8Oez3FYINrq4jeeN0FXz+rOxFSX2KgCARKoqookfyIu2jUj4Wse6ziMEiM
51+sdboGbzKlmsbHhClWXKLcoe0y6lJ6jVQNaIYE8jFYktDrlIU6922VLOCY4bytPjDfRodSC54d
Y6MqqxPICtWwIDJ4lxTifDStHEwTyr5S8hf06toQlyuXZ7jWIDcH2E1C9yWIQ2DNJ8lJRRJI/lRG
fXFX4sb6dNa8P6srgYTbzhJFbLgLCuGA6OS5wy69bC/la/hBa3JuuacsW+q12gyJywHQAqQSG0wI
5LDjenG9DYTdFrzO3Xdj+QgsQ/I2thIIyAMR82wLQVU90NL9tG5jI2LjV+s=

--===============2350693589969375978==
Content-Type: text/plain; charset="us-ascii"
MIME-Version: 1.0
Content-Transfer-Encoding: 7bit

-- 
Alice Sender

--===============2350693589969375978==--
