From sender Tue Dec 22 10:00:00 2026 remote from mailhost
X-Mailer: MIME-tools 5.510 (Entity 5.510)
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm17] MIME-tools test


------------=_1798190900-6660-0

Hello,
see the files.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: leaflet.pdf                                       
 
begin 644 leaflet.pdf
MDZPH9GZ_PNAL#.O0PV/F]"EAX:]*&)E>PUW*%!EL)'+#_UW0Q>;K/?<Q^+[F
MO$IJJ$Y1:>;_O@A"B5[!3N`:&+PJC4?44:LOL\NMJ[\A]3WZGT@2>FJ3U_X9
M:3R@QBA\B4&(XFZ%0_M$*^^W&7?T[]C#Y@>0_.L]>#4BSQ&[85FYV&I<]-/'
MV??4_71LO4^I>[F'/WK;_LURRM+57R9"=@MZ_I5(\/#DO`>\/,B[$$P3\0`+
MK2:O<I.ASGP<KF4M`!Y@`[B=>KDM6J>]/#A:&N"I,"2[A]5<D10^`LH'U_.\
MH%KQYQKOTI^*<7#63%;),;E$.K]19>60G$JR!4477"\W"QA:`^8##SZ'Y\#0
M@E"]S3@3()\);`:3_<O=)J?1)4H1BF]1-M2">@X:?BYM@I>]3]-=JB<7GJ&'
M1!W_L-7"ICN`TC<Z"3P>X_.Q!:MQ"04!A7.6Q%1/XEN$LX<G=Z`]^V7%$#:7
M<"$S6F'G^:"@.:;[$0])+YK!FR&22Q+:8VRE\5P7P0%THXH&:06[V"IO:O9.
M^[];K_6;D#=#WQ[SO3[-9KFX9+,@!8SM5E2$V5/)BF1Z1I"P?:?JFS5-.*I4
M24+%O@.G?FZAK&'CWQ.>P6U9'Y5[O@5L_*GW\C`Y\<?T$4RBRW_&K9C&<H+K
M^B^5VSVI#(PP+&OZI#(>[7L.X*3.2AS4,G3]F"?#VZ)XF*[8EP&-M"S$M8X#
M6#>,NOA*P.<KM.O2T(-EE]+5,#]<?RI9<'"8KW$TNBH$N9M2-E:5LZ7RI[)S
/:SPQ63>["RJN[-,UCC>^
`
end
